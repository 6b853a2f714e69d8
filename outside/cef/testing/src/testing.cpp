/*
 * Test helpers over the engine's test doubles: createBrowser makes a browser through
 * CreateBrowserSync, sentProcessMessages reads what its main frame recorded, and LogCapture
 * collects log records while it lives.
 */
#include "cef/testing.h"

#include <mutex>

#include "browser_impl.h"
#include "log_sink.h"

namespace cef::testing {

CefRefPtr<CefBrowser> createBrowser(const CefString& url) {
    return CefBrowserHost::CreateBrowserSync(CefWindowInfo(), nullptr, url, CefBrowserSettings());
}

std::vector<SentProcessMessage> sentProcessMessages(const CefRefPtr<CefBrowser>& browser) {
    std::vector<SentProcessMessage> sent;
    // A browser of another type yields an empty list rather than failing.
    if (const auto* own = dynamic_cast<const cef::detail::Browser*>(browser.get())) {
        for (const cef::detail::SentMessage& message : own->sentMessages().all())
            sent.push_back({message.target, message.message});
    }
    return sent;
}

class LogCapture::Target : public cef::logging::detail::CaptureTarget {
public:
    void add(cef::logging::LogSeverity severity, const std::string& message) override {
        std::lock_guard lock(mutex_);
        records_.push_back({severity, message});
    }
    // Returns a copy made under the lock, so logging can go on while the caller reads.
    std::vector<Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

// The target is installed when the capture is made and cleared when it is destroyed, so records
// are collected only during its lifetime.
LogCapture::LogCapture() : target_(std::make_unique<Target>()) { cef::logging::detail::setCapture(target_.get()); }

LogCapture::~LogCapture() { cef::logging::detail::setCapture(nullptr); }

std::vector<LogCapture::Record> LogCapture::records() const { return target_->records(); }

}  // namespace cef::testing
