/*
 * Declares the test browser and the log its frames write to. Browser holds the log by shared
 * pointer and gives the same pointer to its main frame, so both see one list of sent messages,
 * kept in arrival order under the log's mutex.
 */
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "cef/browser.h"

namespace cef::detail {

struct SentMessage {
    CefProcessId target;
    CefRefPtr<CefProcessMessage> message;
};

// What the frames of one browser have sent, shared by the browser and its frames.
class SentMessageLog {
public:
    void add(CefProcessId target, CefRefPtr<CefProcessMessage> message);
    std::vector<SentMessage> all() const;

private:
    // Mutable so the const all() can lock it.
    mutable std::mutex mutex_;
    std::vector<SentMessage> sent_;
};

class Browser : public CefRefCountedImpl<CefBrowser> {
public:
    explicit Browser(CefString startURL);

    CefRefPtr<CefFrame> GetMainFrame() override { return mainFrame_; }
    CefString GetStartURL() const override { return startURL_; }

    const SentMessageLog& sentMessages() const { return *log_; }

private:
    const CefString startURL_;
    // Declared before mainFrame_ so it is initialised first and the frame can be given it.
    const std::shared_ptr<SentMessageLog> log_;
    const CefRefPtr<CefFrame> mainFrame_;
};

}  // namespace cef::detail
