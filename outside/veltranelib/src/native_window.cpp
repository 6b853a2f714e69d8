/*
 * Represents one browser window whose state lives in State::data under mutex_. Each setter follows
 * the same sequence: update changes the data, onPage applies the change to the page on the UI
 * thread, and report tells the sink, posting to the main loop when needed and never while holding
 * the lock. When there is no engine or no page, onPage runs an alternative that imitates a
 * browser: it sends load events, reports a script error, writes an empty PDF or produces a plain
 * picture. For pop-ups, openPopUp asks the sink for a client; the client's handler names another
 * window, which adopts the engine's page through showPopUpPage. The window is reference counted,
 * and posted closures hold a reference so the window outlives them.
 */
#include "veltranelib/native_window.h"

#include <functional>
#include <utility>

#include <QIcon>

#include "document_writers.h"
#include "engine.h"
#include "native_window_state.h"
#include "page_window.h"
#include "platform/private_file.h"
#include "veltranelib/main_message_loop.h"

namespace {

using Sink = window_notifier::IVeltraneInterface;

// The error text that executeJS reports when no page can run the script.
constexpr char kNoScriptEngine[] = "JavaScript cannot run in this window";
// US Letter, in points.
constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;

// The client handler of a window's browser; it names the window whose browser it serves.
class WindowClientHandler : public CefRefCountedImpl<CefClient> {
public:
    // This handler is what preparePopUp, newWindow and showPopUpPage hand out. openPopUp casts a
    // client back to this type to find which window it serves.
    explicit WindowClientHandler(NativeWindow* window) : window(window) {}
    NativeWindow* const window;
};

// Appends the start of text, forgetting the oldest beyond the bound.
void keepRecent(std::vector<std::string>& kept, const std::string& text) {
    // Once the list has reached its bound, the front entry, which is the oldest, is removed before
    // the new one is appended.
    if (kept.size() >= veltranelib::detail::kKeptRecords) kept.erase(kept.begin());
    // Text longer than kKeptRecordBytes keeps only its first kKeptRecordBytes bytes; shorter text
    // is kept whole.
    kept.push_back(text.substr(0, veltranelib::detail::kKeptRecordBytes));
}

}  // namespace

// The constructor is private, so windows are created only here, and the returned scoped_refptr
// holds the first reference.
scoped_refptr<NativeWindow> NativeWindow::makeNativeWindow(std::string id, bool popUpVisible,
                                                           scoped_refptr<Sink> eventNotifier,
                                                           const std::string& createParam1, std::string createParam2) {
    return new NativeWindow(std::move(id), popUpVisible, std::move(eventNotifier), createParam1,
                            std::move(createParam2));
}

// The id is also copied into data so that records taken through recordOf show it.
NativeWindow::NativeWindow(std::string id, bool popUpVisible, scoped_refptr<Sink> eventNotifier,
                           const std::string& createParam1, std::string createParam2)
    : id_(std::move(id)), eventNotifier_(std::move(eventNotifier)), state_(std::make_unique<State>()) {
    auto& data = state_->data;
    data.id = id_;
    data.popUpVisible = popUpVisible;
    data.createParam1 = createParam1;
    data.createParam2 = std::move(createParam2);
}

NativeWindow::~NativeWindow() = default;

// The window deletes itself when the last reference is released. The destructor is protected, so
// this is the only way a window is destroyed.
bool NativeWindow::Release() const {
    if (!count_.Release()) return false;
    delete this;
    return true;
}

template <class Change>
void NativeWindow::update(Change&& change) {
    // Change runs while mutex_ is held. Because std::mutex is not recursive, change must not call
    // anything that locks mutex_ again.
    std::lock_guard lock(mutex_);
    change(state_->data);
}

// Sink calls belong on the UI thread, and never under the window's lock: the sink calls back.
template <class Report>
void NativeWindow::report(Report&& report) {
    // Without a sink, reports are dropped.
    if (!eventNotifier_) return;
    client::MainMessageLoop* loop = client::MainMessageLoop::Get();
    // When no main loop exists, or the caller is already on the loop's thread, the report runs
    // right here.
    if (loop && !loop->RunsTasksOnCurrentThread()) {
        // The posted closure holds this reference so the window outlives it.
        scoped_refptr<NativeWindow> self(this);
        loop->PostClosure(base::Closure(std::function<void()>(
            [self, report = std::forward<Report>(report)] { report(*self->eventNotifier_); })));
        return;
    }
    report(*eventNotifier_);
}

template <class PageAction>
void NativeWindow::onPage(PageAction&& action) {
    // With no page, or no engine, this form does nothing.
    onPage(std::forward<PageAction>(action), [] {});
}

template <class PageAction, class Otherwise>
void NativeWindow::onPage(PageAction&& action, Otherwise&& otherwise) {
    using veltranelib::engine::onUiThread;
    client::MainMessageLoop* loop = client::MainMessageLoop::Get();
    // The alternative runs on the calling thread when there is no engine, or when the caller is
    // off the UI thread and there is no loop to post to.
    if (!veltranelib::engine::running() || (!onUiThread() && !loop)) {
        otherwise();
        return;
    }
    if (!onUiThread()) {
        scoped_refptr<NativeWindow> self(this);
        // On the UI thread, the posted call enters onPage again and checks the engine and the page
        // at that time.
        loop->PostClosure(base::Closure(std::function<void()>(
            [self, action = std::forward<PageAction>(action), otherwise = std::forward<Otherwise>(otherwise)] {
                self->onPage(action, otherwise);
            })));
        return;
    }
    // state_->page and pageLoading are kept outside data and are read without mutex_, because the
    // engine's side runs on the UI thread.
    if (veltranelib::PageWindow* page = state_->page) {
        action(*page);
    } else {
        otherwise();
    }
}

void NativeWindow::reportState(const char* stateWord) {
    // The lock is released when update returns, before the sink is called.
    update([&](auto& data) { data.stateWord = stateWord; });
    const std::string word = stateWord;
    report([word](Sink& sink) { sink.windowStateEvent(word); });
}

// With a page, the URL is loaded into it. Without one, a load start and then a finished load with
// an empty first argument are reported, so the sink sees what a browser would send.
void NativeWindow::loadURL(const std::string& url) {
    update([&](auto& data) { data.url = url; });
    onPage([url](veltranelib::PageWindow& page) { page.load(url); },
           [this, url] {
               report([](Sink& sink) { sink.loadStartEvent(); });
               report([url](Sink& sink) { sink.loadFinishedEvent("", url); });
           });
}

void NativeWindow::preparePopUp(CefWindowHandle parent, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                                CefBrowserSettings& /*settings*/) {
    // Fills the pop-up browser's creation data from the values that setPoUpData stored. Handing
    // out this window's handler is what later lets openPopUp find this window from the client.
    std::lock_guard lock(mutex_);
    const auto& data = state_->data;
    windowInfo.parent_window = parent;
    windowInfo.bounds = data.popUpRect;
    windowInfo.window_name = data.popUpURL;
    windowInfo.hidden = data.popUpVisible ? 0 : 1;
    // The handler is created once and shared by preparePopUp, newWindow and showPopUpPage.
    if (!state_->handler) state_->handler = new WindowClientHandler(this);
    client = state_->handler;
}

// The three limits are copied under the lock and then applied together. The lambda captures them
// by value because onPage may post it to another thread.
void NativeWindow::applySizeLimits() {
    CefSize minimum;
    CefSize maximum;
    bool resizable = true;
    update([&](auto& data) {
        minimum = data.minimumSize;
        maximum = data.maximumSize;
        resizable = data.resizable;
    });
    onPage([=](veltranelib::PageWindow& page) { page.setSizeLimits(minimum, maximum, resizable); });
}

void NativeWindow::setMaximumSize(const CefSize& size) {
    update([&](auto& data) { data.maximumSize = size; });
    applySizeLimits();
    report([size](Sink& sink) { sink.OnSetMaxSize(size.width, size.height); });
}

void NativeWindow::setMinimumSize(const CefSize& size) {
    update([&](auto& data) { data.minimumSize = size; });
    applySizeLimits();
    report([size](Sink& sink) { sink.OnSetMinSize(size.width, size.height); });
}

void NativeWindow::setResizable(bool resizable) {
    update([&](auto& data) { data.resizable = resizable; });
    applySizeLimits();
    report([resizable](Sink& sink) { sink.OnSetResizable(resizable); });
}

void NativeWindow::setAlwaysOnTop(bool alwaysOnTop) {
    update([&](auto& data) { data.alwaysOnTop = alwaysOnTop; });
    onPage([alwaysOnTop](veltranelib::PageWindow& page) { page.setStaysOnTop(alwaysOnTop); });
    report([alwaysOnTop](Sink& sink) { sink.OnWindowOnTopEvent(alwaysOnTop); });
}

// The state is recorded and reported whether or not a page exists.
void NativeWindow::minimize() {
    onPage([](veltranelib::PageWindow& page) { page.showMinimized(); });
    reportState("WindowMinimized");
}

void NativeWindow::maximize() {
    onPage([](veltranelib::PageWindow& page) { page.showMaximized(); });
    reportState("WindowMaximized");
}

void NativeWindow::restore() {
    onPage([](veltranelib::PageWindow& page) { page.showNormal(); });
    reportState("WindowRestored");
}

void NativeWindow::fullscreen() {
    onPage([](veltranelib::PageWindow& page) { page.showFullScreen(); });
    reportState("WindowFullscreen");
}

void NativeWindow::bringToFront() {
    // This is only counted; bringToFront sends no report.
    update([](auto& data) { ++data.broughtToFront; });
    onPage(
        [](veltranelib::PageWindow& page) {
            page.raise();
            page.activateWindow();
        });
}

void NativeWindow::setVisible(bool visible) {
    update([&](auto& data) { data.visible = visible; });
    onPage([visible](veltranelib::PageWindow& page) { page.setVisible(visible); });
    reportState(visible ? "WindowVisible" : "WindowHidden");
}

void NativeWindow::setPosition(const CefRect& rect) {
    update([&](auto& data) { data.position = rect; });
    onPage([rect](veltranelib::PageWindow& page) { page.setGeometry(rect.x, rect.y, rect.width, rect.height); });
    report([rect](Sink& sink) { sink.resizeEvent(rect.x, rect.y, rect.width, rect.height, true); });
}

void NativeWindow::setOuterPosition(const CefRect& rect) {
    update([&](auto& data) { data.outerPosition = rect; });
    onPage(
        [rect](veltranelib::PageWindow& page) {
            // The frame's size is the outer size less the difference between frame and page.
            const QRect frame = page.frameGeometry();
            page.move(rect.x, rect.y);
            page.resize(rect.width - (frame.width() - page.width()), rect.height - (frame.height() - page.height()));
        });
    report([rect](Sink& sink) { sink.resizeEventOuterPosition(rect.x, rect.y, rect.width, rect.height, true); });
}

// Returns the kept rectangle, not the page's live geometry. getPositionForTarnel is the method
// that reads the page.
CefRect NativeWindow::getPosition() const {
    std::lock_guard lock(mutex_);
    return state_->data.position;
}

CefRect NativeWindow::getOuterPosition() const {
    std::lock_guard lock(mutex_);
    return state_->data.outerPosition;
}

void NativeWindow::applyTitle(const std::string& title) {
    // This is kept apart from data.title, which setTitle writes. Both set the page's title, and
    // neither reports to the sink.
    update([&](auto& data) { data.appliedTitle = title; });
    onPage([title](veltranelib::PageWindow& page) { page.setWindowTitle(QString::fromStdString(title)); });
}

void NativeWindow::setIcon(const std::string& icon) {
    update([&](auto& data) { data.icon = icon; });
    onPage([icon](veltranelib::PageWindow& page) { page.setWindowIcon(QIcon(QString::fromStdString(icon))); });
}

// Nothing closes here. The sink's closeEvent decides what happens next.
void NativeWindow::requestClose() {
    update([](auto& data) { data.closeRequested = true; });
    report([](Sink& sink) { sink.closeEvent(); });
}

void NativeWindow::beforeClose() {
    update([](auto& data) { data.beforeCloseCalled = true; });
}

void NativeWindow::newWindow(const std::string& url, const CefRect& rect, bool visible, const std::string& windowType,
                             const std::string& windowExtra, bool windowFlag) {
    // Off the UI thread, the call is posted there with copies of its arguments and a reference to
    // this window. If there is no loop, the call is dropped.
    if (veltranelib::engine::running() && !veltranelib::engine::onUiThread()) {
        if (client::MainMessageLoop* loop = client::MainMessageLoop::Get()) {
            loop->PostClosure(base::Bind(&NativeWindow::newWindow, scoped_refptr<NativeWindow>(this), url, rect,
                                         visible, windowType, windowExtra, windowFlag));
        }
        return;
    }
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> handler;
    bool needsBrowser = false;
    bool closed = false;
    {
        std::lock_guard lock(mutex_);
        auto& data = state_->data;
        // Both the inner and the outer rectangle start as the given rect.
        data.position = rect;
        data.outerPosition = rect;
        data.visible = visible;
        data.windowType = windowType;
        data.windowExtra = windowExtra;
        data.windowFlag = windowFlag;
        closed = data.browserClosed;
        // A browser is made only when there is none and the window has not been closed.
        needsBrowser = !data.browser && !closed;
        if (needsBrowser) {
            if (!state_->handler) state_->handler = new WindowClientHandler(this);
            handler = state_->handler;
            // Parent 0 makes this a top-level window.
            windowInfo.parent_window = 0;
            windowInfo.bounds = rect;
            windowInfo.hidden = visible ? 0 : 1;
        }
    }
    if (needsBrowser) {
        // This is called outside mutex_, which the update on the next line takes again.
        CefRefPtr<CefBrowser> browser =
            CefBrowserHost::CreateBrowserSync(windowInfo, handler, url, CefBrowserSettings());
        update([&](auto& data) { data.browser = browser; });
        // The page exists only when the engine runs. Without it, loadURL below reports the load
        // events itself.
        if (veltranelib::engine::running()) openPage(rect, visible);
        // The sink hears about the browser before loadURL reports any load events.
        report([browser](Sink& sink) { sink.browserCreatedEvent(browser); });
    } else if (state_->page) {
        // For a pop-up, showPopUpPage sets pageLoading. The first newWindow afterwards only places
        // the page; the exchange clears the flag, so a later newWindow loads its URL.
        state_->page->place(rect, visible);
        // A pop-up's page is loading its URL already.
        if (std::exchange(state_->pageLoading, false)) return;
    }
    // A closed browser loads nothing more.
    if (!closed) loadURL(url);
}

void NativeWindow::openPage(const CefRect& rect, bool visible) {
    // The page holds a reference to this window and receives no existing engine page.
    state_->page = new veltranelib::PageWindow(scoped_refptr<NativeWindow>(this), nullptr);
    state_->page->place(rect, visible);
}

// Called when the page asks for a new window. The sink fills in the client through
// newWindowRequestEvent. The request is refused (false) when there is no sink, when the client is
// not a WindowClientHandler, or when it names this same window.
bool NativeWindow::openPopUp(QWebEnginePage* page, const std::string& url, const CefPopupFeatures& features) {
    if (!eventNotifier_) return false;
    bool visible = true;
    update([&](auto& data) { visible = data.popUpVisible; });
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    eventNotifier_->newWindowRequestEvent(CefString(url), features, windowInfo, client, settings, visible);
    auto* handler = dynamic_cast<WindowClientHandler*>(client.get());
    if (!handler || handler->window == this) return false;
    // Holds a reference to the pop-up window while it adopts the page.
    scoped_refptr<NativeWindow> popUp(handler->window);
    popUp->showPopUpPage(page, url);
    return true;
}

void NativeWindow::showPopUpPage(QWebEnginePage* page, const std::string& url) {
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> handler;
    std::string parentID;
    {
        std::lock_guard lock(mutex_);
        if (!state_->handler) state_->handler = new WindowClientHandler(this);
        handler = state_->handler;
        windowInfo.bounds = state_->data.popUpRect;
        parentID = state_->data.popUpParentID;
    }
    // The pop-up adopts the engine's page, which is already loading url, and sets pageLoading so
    // that the next newWindow does not load it again.
    state_->page = new veltranelib::PageWindow(scoped_refptr<NativeWindow>(this), page);
    state_->pageLoading = true;
    const CefRect& rect = windowInfo.bounds;
    state_->page->setGeometry(rect.x, rect.y, rect.width, rect.height);
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(windowInfo, handler, url, CefBrowserSettings());
    update([&](auto& data) {
        data.browser = browser;
        data.url = url;
    });
    // The page's native window handle is passed in windowCreatedEvent.
    const std::uint64_t handle = state_->page->winId();
    report([browser](Sink& sink) { sink.browserCreatedEvent(browser); });
    report([url, id = id_, parentID, handle](Sink& sink) { sink.windowCreatedEvent(url, id, parentID, true, handle); });
}

void NativeWindow::pageLoaded(const std::string& url) {
    update([&](auto& data) { data.url = url; });
}

// Clears the page only if it is still the current one, so a late close of a replaced page leaves
// the new page in place.
void NativeWindow::pageClosed(veltranelib::PageWindow* page) {
    if (state_->page == page) state_->page = nullptr;
}

std::string NativeWindow::userTitle() const {
    std::lock_guard lock(mutex_);
    return state_->data.title;
}

std::string NativeWindow::downloadFolder() const {
    std::lock_guard lock(mutex_);
    return state_->data.downloadPath;
}

void NativeWindow::setOrigin(int origin) {
    update([&](auto& data) { data.origin = origin; });
}

void NativeWindow::setTarnelProcessID(int processID) {
    update([&](auto& data) { data.tarnelProcessID = processID; });
}

// These values are read later by preparePopUp, showPopUpPage and the accessors below.
void NativeWindow::setPoUpData(const std::string& url, const CefRect& rect, const std::string& parentID) {
    update([&](auto& data) {
        data.isPopUp = true;
        data.popUpURL = url;
        data.popUpRect = rect;
        data.popUpParentID = parentID;
    });
}

CefRefPtr<CefClient> NativeWindow::getHandler() const {
    std::lock_guard lock(mutex_);
    // Once the browser is closed this returns null, even though the handler itself is kept.
    return state_->data.browser && !state_->data.browserClosed ? state_->handler : nullptr;
}

bool NativeWindow::isPopUP() const {
    std::lock_guard lock(mutex_);
    return state_->data.isPopUp;
}

std::string NativeWindow::popUpURL() const {
    std::lock_guard lock(mutex_);
    return state_->data.popUpURL;
}

CefRect NativeWindow::getPopUpWindowRect() const {
    std::lock_guard lock(mutex_);
    return state_->data.popUpRect;
}

void NativeWindow::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
    update([&](auto& data) { data.browser = std::move(browser); });
}

void NativeWindow::browserCreated(bool created) {
    update([&](auto& data) { data.browserCreated = created; });
}

// Nothing in this window depends on the load state or on the window updates these announce.
void NativeWindow::setPageLoadStarted(bool /*started*/) {}
void NativeWindow::applyWindowUpdates() {}
void NativeWindow::updateWindowStateOnClient() {}

void NativeWindow::windowUpdatePerformed() {
    // The counter is recorded only; nothing else reads it here.
    update([](auto& data) { ++data.windowUpdatesPerformed; });
}

void NativeWindow::setURL(const std::string& url) {
    // Whether a browser exists is decided under the lock, and loadURL runs after the lock is
    // released, because loadURL locks again.
    bool hasBrowser = false;
    update([&](auto& data) {
        hasBrowser = data.browser && !data.browserClosed;
        if (!hasBrowser) data.url = url;
    });
    // Without a browser the URL waits for newWindow.
    if (hasBrowser) loadURL(url);
}

void NativeWindow::setTitle(const std::string& title) {
    update([&](auto& data) { data.title = title; });
    onPage([title](veltranelib::PageWindow& page) { page.setWindowTitle(QString::fromStdString(title)); });
}

void NativeWindow::executeJS(const std::string& script) {
    // The script is kept (possibly truncated) whether or not a page runs it.
    update([&](auto& data) { keepRecent(data.executedScripts, script); });
    onPage([script](veltranelib::PageWindow& page) { page.runScript(script); },
           [this] { report([](Sink& sink) { sink.javascriptResultEvent(true, kNoScriptEngine); }); });
}

void NativeWindow::setDownloadPath(const std::string& path) {
    update([&](auto& data) { data.downloadPath = path; });
}

void NativeWindow::printToPDF(const std::string& path) {
    // Without a page, an empty US Letter page is written, and replacePrivateFile returning an
    // empty string counts as success.
    update([&](auto& data) { keepRecent(data.printedPaths, path); });
    onPage([path](veltranelib::PageWindow& page) { page.printToPDF(path); },
           [this, path] {
               const std::string document = veltranelib::detail::emptyPageDocument(kPageWidth, kPageHeight);
               const bool written = platform::replacePrivateFile(path, document).empty();
               report([written](Sink& sink) { sink.printToPDFEvent(written); });
           });
}

void NativeWindow::setZoomLevel(int level) {
    update([&](auto& data) { data.zoomLevel = level; });
    // The sink hears the new level even when no page applies it.
    onPage([level](veltranelib::PageWindow& page) { page.setZoomLevelSteps(level); });
    report([level](Sink& sink) { sink.notifyZoomLevel(level); });
}

void NativeWindow::enableDragDrop(bool enable) {
    update([&](auto& data) { data.dragDropEnabled = enable; });
    onPage([enable](veltranelib::PageWindow& page) { page.acceptFileDrops(enable); });
}

void NativeWindow::disableWindow(bool disable) {
    update([&](auto& data) { data.disabled = disable; });
    onPage([disable](veltranelib::PageWindow& page) { page.setEnabled(!disable); });
}

void NativeWindow::handleAllWindowsActivated(bool allActive) {
    update([&](auto& data) { data.allWindowsActive = allActive; });
}

void NativeWindow::handleWindowModal(bool modal) {
    update([&](auto& data) { data.modal = modal; });
}

void NativeWindow::stopDownload() {
    update([](auto& data) { ++data.downloadsStopped; });
    onPage([](veltranelib::PageWindow& page) { page.stopDownloads(); });
}

void NativeWindow::closeBrowser() {
    // Letting the page go may drop the last other reference.
    const scoped_refptr<NativeWindow> keepAlive(this);
    const auto close = [this] {
        // browserClosed switches only once, so OnBeforeClose is reported at most once. A second
        // closeBrowser finds closing false and reports nothing.
        bool closing = false;
        update([&](auto& data) {
            closing = data.browser && !data.browserClosed;
            if (closing) data.browserClosed = true;
        });
        // A window without a browser, or one already closed, has nothing to close.
        if (closing) report([](Sink& sink) { sink.OnBeforeClose(); });
    };
    onPage(
        [this, close](veltranelib::PageWindow& page) {
            // The page is cleared before dismiss, so anything dismiss triggers finds no page and
            // goes to the alternative path.
            state_->page = nullptr;
            page.dismiss();
            close();
        },
        close);
}

void NativeWindow::enablePopUpWindow() {
    update([](auto& data) { data.popUpWindowsEnabled = true; });
}

void NativeWindow::getPositionForTarnel() {
    // With a page, the live geometry is reported; otherwise the kept rectangle is reported. Both
    // report from the UI thread, so report calls the sink directly there.
    onPage(
        [this](veltranelib::PageWindow& page) {
            const QRect rect = page.geometry();
            report([rect](Sink& sink) { sink.getPositionEvent(rect.x(), rect.y(), rect.width(), rect.height()); });
        },
        [this] {
            const CefRect rect = getPosition();
            report([rect](Sink& sink) { sink.getPositionEvent(rect.x, rect.y, rect.width, rect.height); });
        });
}

void NativeWindow::getOuterPositionForTarnel() {
    onPage(
        [this](veltranelib::PageWindow& page) {
            // frameGeometry includes the window frame, which matches the outer rectangle that
            // setOuterPosition takes.
            const QRect rect = page.frameGeometry();
            report(
                [rect](Sink& sink) { sink.getOuterPositionEvent(rect.x(), rect.y(), rect.width(), rect.height()); });
        },
        [this] {
            const CefRect rect = getOuterPosition();
            report([rect](Sink& sink) { sink.getOuterPositionEvent(rect.x, rect.y, rect.width, rect.height); });
        });
}

void NativeWindow::getScreenshot() {
    onPage([](veltranelib::PageWindow& page) { page.takeScreenshot(); },
           [this] {
               // Without a page, the picture is a plain one sized to the kept width and height.
               const CefRect rect = getPosition();
               std::string picture = veltranelib::detail::plainPicture(rect.width, rect.height);
               report([picture = std::move(picture), rect](Sink& sink) {
                   sink.screenshotEvent(picture, rect.width, rect.height);
               });
           });
}
