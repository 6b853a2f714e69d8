/*
 * Test browser that makes no window: each browser keeps its start URL and one main frame. The
 * frame records every non-null process message in a SentMessageLog it shares with the browser, so
 * tests can read what was sent. CreateBrowserSync ignores the window info, client and settings and
 * keeps only the URL.
 */
#include "browser_impl.h"

namespace cef::detail {
namespace {

class Frame : public CefRefCountedImpl<CefFrame> {
public:
    explicit Frame(std::shared_ptr<SentMessageLog> log) : log_(std::move(log)) {}

    void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
        // A null message is dropped, so the log holds only real messages.
        if (message) log_->add(target, std::move(message));
    }

private:
    const std::shared_ptr<SentMessageLog> log_;
};

}  // namespace

void SentMessageLog::add(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
    std::lock_guard lock(mutex_);
    sent_.push_back({target, std::move(message)});
}

std::vector<SentMessage> SentMessageLog::all() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers can read it while frames keep adding.
    return sent_;
}

// Members are built in declaration order, so log_ exists before mainFrame_ is handed it.
Browser::Browser(CefString startURL)
    : startURL_(std::move(startURL)), log_(std::make_shared<SentMessageLog>()), mainFrame_(new Frame(log_)) {}

}  // namespace cef::detail

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& /*windowInfo*/,
                                                        CefRefPtr<CefClient> /*client*/, const CefString& url,
                                                        const CefBrowserSettings& /*settings*/) {
    return new cef::detail::Browser(url);
}
