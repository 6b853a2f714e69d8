/*
 * Shows one page for a NativeWindow in a web view and turns the engine's signals into calls on the
 * window's event sink, which is reached through window_. The constructor adopts or creates the
 * page and connectPage wires its signals. Requests such as load, runScript, printToPDF,
 * takeScreenshot and the size and zoom setters go to the engine, and asynchronous answers guard
 * against a deleted view with QPointer. dismiss clears window_, so from then on the handlers that
 * read window_ or sink() do nothing. Screenshots share lastScreenshot_ and screenshotsWaiting_
 * across takeScreenshot, framesDrawn and finishScreenshot.
 */
#include "page_window.h"

#include <cmath>
#include <cstring>

#include <QAuthenticator>
#include <QBuffer>
#include <QCloseEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QSslCertificate>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "engine_page.h"
#include "platform/private_file.h"

namespace veltranelib {
namespace {

// Error text runScript reports when the wrapped script's answer does not arrive as a non-empty
// map.
constexpr char kNoPageWindow[] = "The page is gone";
// Prefix of the console message that takeScreenshot schedules; framesDrawn reads the request
// number after it.
constexpr char kFramesDrawn[] = "veltrane:frames-drawn:";
// After this long, finishScreenshot runs whether or not the frames-drawn message came.
constexpr int kFrameWait = 1000;  // milliseconds
// One zoom step scales the page by a fifth.
constexpr double kZoomStep = 1.2;
// The engine's range of zoom factors.
constexpr double kSmallestZoom = 0.25;
constexpr double kLargestZoom = 5.0;

// The explicit length means a zero byte inside the text does not end the conversion.
QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string toStd(const QString& text) { return text.toStdString(); }

// Runs the script as a top-level script and answers {ok, text}: the result as text (strings as they are, other
// values as JSON), or the exception's text. A page whose security policy forbids that answers {blocked} without
// running the script.
QString wrapScript(const std::string& script) {
    // The script goes in as a JSON array holding one string, so quotes, backslashes and line
    // breaks reach the wrapper as a string literal; for a'b the source is ["a'b"], and the wrapper
    // reads element 0.
    const QString source = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{toQString(script)}).toJson(
        QJsonDocument::Compact));
    // (0,eval) is an indirect eval, so the script runs in global scope rather than inside the
    // wrapper function; evaluating '0' first tests whether eval is allowed at all.
    return QStringLiteral(
               "(function(){try{(0,eval)('0');}catch(e){return{blocked:true};}"
               "var r;try{r=(0,eval)(%1[0]);}catch(e){return{ok:false,text:String(e)};}"
               "if(typeof r==='string')return{ok:true,text:r};if(r===undefined)return{ok:true,text:'undefined'};"
               "try{var j=JSON.stringify(r);return{ok:true,text:j===undefined?String(r):j};}"
               "catch(e){return{ok:true,text:String(r)};}})()")
        .arg(source);
}

// A script's value as the engine hands it over, as text in the same form; an exception arrives as undefined.
std::string valueText(const QVariant& value) {
    // An invalid value gives "undefined"; a valid null gives "null".
    if (!value.isValid() || value.isNull()) return value.isValid() ? "null" : "undefined";
    if (value.type() == QVariant::String) return toStd(value.toString());
    // JSON output needs a container, so the value is wrapped in a one-element list and the
    // brackets are cut off: 3 becomes "[3]" and then "3".
    const QByteArray list = QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2).toStdString();
}

// Every state other than the three final ones is reported as "started".
const char* downloadStatus(QWebEngineDownloadItem::DownloadState state) {
    switch (state) {
        case QWebEngineDownloadItem::DownloadCompleted:
            return "completed";
        case QWebEngineDownloadItem::DownloadCancelled:
            return "cancelled";
        case QWebEngineDownloadItem::DownloadInterrupted:
            return "interrupted";
        default:
            return "started";
    }
}

// Zero or a negative value means no limit, so the widget maximum is used.
int sizeLimit(int value) { return value > 0 ? value : QWIDGETSIZE_MAX; }

}  // namespace

// Without a given page an EnginePage on the default profile is created; reparenting to this ties
// the page's lifetime to the view.
PageWindow::PageWindow(scoped_refptr<NativeWindow> window, QWebEnginePage* page) : window_(std::move(window)) {
    if (!page) page = new EnginePage(QWebEngineProfile::defaultProfile(), this);
    page->setParent(this);
    setPage(page);
    setAcceptDrops(true);
    connectPage();
}

PageWindow::~PageWindow() {
    // Skipped after dismiss, which has already cleared window_.
    if (window_) window_->pageClosed(this);
}

// Null once dismissed, so every sink call below is skipped from then on.
scoped_refptr<window_notifier::IVeltraneInterface> PageWindow::sink() const {
    return window_ ? window_->getEventNotifier() : nullptr;
}

void PageWindow::connectPage() {
    QWebEnginePage* shown = page();
    // Each connection uses this as its context, so it ends when the view is destroyed.
    connect(shown, &QWebEnginePage::loadStarted, this, [this] {
        if (auto events = sink()) events->loadStartEvent();
    });
    connect(shown, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (!window_) return;
        const std::string url = currentURL();
        // The window learns the URL before the sink hears of the finished load.
        window_->pageLoaded(url);
        if (auto events = sink()) events->loadFinishedEvent("", url);
    });
    connect(shown, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (!window_) return;
        const std::string text = toStd(title);
        auto events = sink();
        if (!events) return;
        events->titleEvent(text);
        // The sink gets both the page's title and the window's userTitle.
        events->setWindowTitle(text, window_->userTitle());
    });
    connect(shown, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (auto events = sink()) events->processExitEvent(static_cast<int>(status));
            });
    connect(shown, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
                auto events = sink();
                if (!events) return;
                const auto [user, password] = events->getProxyCredentials();
                // A null answer cancels the request: without a user name, and when the proxy turned these down.
                const std::string tried = toStd(proxyHost) + '\n' + user + '\n' + password;
                // The key is host, user and password joined by line breaks; set insert fails for a
                // key already present, so a pair the proxy asks for again on the same host is not
                // sent a second time and the request is cancelled instead.
                if (user.empty() || !proxyCredentialsTried_.insert(tried).second) {
                    *authenticator = QAuthenticator();
                    return;
                }
                authenticator->setUser(toQString(user));
                authenticator->setPassword(toQString(password));
            });
    connect(shown, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect& geometry) {
        if (auto events = sink()) {
            events->notifySetPositionFromJavaScript(
                CefRect(geometry.x(), geometry.y(), geometry.width(), geometry.height()));
        }
    });
    // A script's window.close takes the same path as the user's close.
    connect(shown, &QWebEnginePage::windowCloseRequested, this, [this] { requestClose(); });
}

bool PageWindow::openPopUp(QWebEnginePage* popUp, const std::string& url, const QRect& requestedGeometry) {
    // The local reference keeps the window alive for the whole call.
    const scoped_refptr<NativeWindow> window = window_;
    if (!window) return false;
    CefPopupFeatures features;
    // A null geometry leaves every feature unset; otherwise x and y count as set, and width and
    // height only when positive.
    if (!requestedGeometry.isNull()) {
        features.x = requestedGeometry.x();
        features.y = requestedGeometry.y();
        features.xSet = features.ySet = 1;
        features.width = requestedGeometry.width();
        features.height = requestedGeometry.height();
        features.widthSet = features.width > 0 ? 1 : 0;
        features.heightSet = features.height > 0 ? 1 : 0;
    }
    return window->openPopUp(popUp, url, features);
}

bool PageWindow::allowsCertificate(const std::string& pem) {
    auto events = sink();
    return events && events->isCertificateAllowed(pem);
}

void PageWindow::place(const CefRect& rect, bool visible) {
    // A zero or negative size moves the window without resizing it.
    if (rect.width > 0 && rect.height > 0) {
        setGeometry(rect.x, rect.y, rect.width, rect.height);
    } else {
        move(rect.x, rect.y);
    }
    setVisible(visible);
}

void PageWindow::load(const std::string& url) { setUrl(QUrl(toQString(url))); }

std::string PageWindow::currentURL() const {
    const QUrl requested = page()->requestedUrl();
    const QUrl shown = page()->url();
    // url() is empty until a load commits; then the requested URL is reported.
    return toStd((shown.isEmpty() ? requested : shown).toString());
}

void PageWindow::runScript(const std::string& script) {
    QPointer<PageWindow> self(this);
    // self becomes null if the view is deleted before the engine answers.
    page()->runJavaScript(wrapScript(script), [self, script](const QVariant& result) {
        if (!self) return;
        auto events = self->sink();
        if (!events) return;
        const QVariantMap answer = result.toMap();
        if (answer.value("blocked").toBool()) {
            // The wrapper could not run, so the script is run again without it.
            self->runScriptAsItIs(script);
        } else if (answer.isEmpty()) {
            events->javascriptResultEvent(true, kNoPageWindow);
        } else {
            // The first argument is true on failure, matching the empty-answer case above.
            events->javascriptResultEvent(!answer.value("ok").toBool(), toStd(answer.value("text").toString()));
        }
    });
}

void PageWindow::runScriptAsItIs(const std::string& script) {
    QPointer<PageWindow> self(this);
    page()->runJavaScript(toQString(script), [self](const QVariant& result) {
        if (!self) return;
        if (auto events = self->sink()) events->javascriptResultEvent(false, valueText(result));
    });
}

void PageWindow::printToPDF(const std::string& path) {
    // An empty path fails at once without printing.
    if (path.empty()) {
        if (auto events = sink()) events->printToPDFEvent(false);
        return;
    }
    QPointer<PageWindow> self(this);
    page()->printToPdf([self, path](const QByteArray& document) {
        const std::string_view content(document.constData(), static_cast<std::size_t>(document.size()));
        // An empty PDF counts as a failure; otherwise written holds only when replacePrivateFile
        // returns an empty result. The file is written even if the view has gone.
        const bool written = !content.empty() && platform::replacePrivateFile(path, content).empty();
        if (!self) return;
        if (auto events = self->sink()) events->printToPDFEvent(written);
    });
}

void PageWindow::takeScreenshot() {
    // Each request gets a new number. The timer and the console message both call
    // finishScreenshot, and the erase there makes only the first of them grab.
    const int request = ++lastScreenshot_;
    screenshotsWaiting_.insert(request);
    // A page that draws no frames (hidden, minimised) is grabbed as it is after a while.
    QTimer::singleShot(kFrameWait, this, [this, request] { finishScreenshot(request); });
    // In a world of its own, where the page's scripts cannot replace the console.
    page()->runJavaScript(QStringLiteral("requestAnimationFrame(function(){requestAnimationFrame(function(){"
                                         "console.log('%1%2');});});")
                              .arg(kFramesDrawn)
                              .arg(request),
                          QWebEngineScript::ApplicationWorld);
}

void PageWindow::framesDrawn(const QString& consoleMessage) {
    if (!consoleMessage.startsWith(kFramesDrawn)) return;
    bool isNumber = false;
    // "veltrane:frames-drawn:7" gives 7; text that is not a number is ignored, and the timer still
    // finishes the request.
    const int request = consoleMessage.mid(static_cast<int>(std::strlen(kFramesDrawn))).toInt(&isNumber);
    // The frames are drawn; the window shows them once the event loop has run.
    if (isNumber) QTimer::singleShot(0, this, [this, request] { finishScreenshot(request); });
}

void PageWindow::finishScreenshot(int request) {
    // Unknown or already finished requests produce nothing.
    if (screenshotsWaiting_.erase(request) == 0) return;
    // The view is rendered as it stands into an image, which is then encoded as PNG.
    const QImage picture = grab().toImage();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    if (auto events = sink()) events->screenshotEvent(std::string(png.constData(), png.size()), picture.width(),
                                                        picture.height());
}

void PageWindow::setZoomLevelSteps(int level) {
    // Level 2 gives 1.2² = 1.44; level 9 gives about 5.16, clamped to 5.0; level −8 gives about
    // 0.23, raised to 0.25.
    setZoomFactor(std::clamp(std::pow(kZoomStep, level), kSmallestZoom, kLargestZoom));
}

void PageWindow::setSizeLimits(const CefSize& minimum, const CefSize& maximum, bool resizable) {
    if (!resizable) {
        // A fixed window is pinned to its current size, and the given limits are ignored.
        setFixedSize(size());
        return;
    }
    // Negative minimums are raised to zero.
    setMinimumSize(std::max(0, minimum.width), std::max(0, minimum.height));
    setMaximumSize(sizeLimit(maximum.width), sizeLimit(maximum.height));
}

void PageWindow::setStaysOnTop(bool onTop) {
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing the flags hides a window.
    if (shown) show();
}

void PageWindow::acceptFileDrops(bool accept) { fileDropsAccepted_ = accept; }

void PageWindow::stopDownloads() {
    for (const auto& download : downloads_) {
        if (download && !download->isFinished()) download->cancel();
    }
}

void PageWindow::dismiss() {
    // window_ is cleared first so the destructor skips pageClosed and late signals reach no
    // window; deleteLater frees the view once control returns to the event loop.
    window_ = nullptr;
    hide();
    page()->disconnect(this);
    deleteLater();
}

void PageWindow::startDownload(QWebEngineDownloadItem* download) {
    // The owner is the view showing the download's page; the download is cancelled unless that
    // view is a PageWindow that has not been dismissed.
    auto* owner = download->page() ? dynamic_cast<PageWindow*>(download->page()->view()) : nullptr;
    if (!owner || !owner->window_) {
        download->cancel();
        return;
    }
    const std::string folder = owner->window_->downloadFolder();
    // With an empty folder the engine's default directory stays.
    if (!folder.empty()) download->setDownloadDirectory(toQString(folder));
    // Entries that compare equal to null are pruned before the new download is added.
    owner->downloads_.erase(std::remove(owner->downloads_.begin(), owner->downloads_.end(), nullptr),
                            owner->downloads_.end());
    owner->downloads_.emplace_back(download);
    connect(download, &QWebEngineDownloadItem::finished, owner, [owner, download] { owner->reportDownload(download); });
    download->accept();
    // Reported once now and again when the finished signal fires.
    owner->reportDownload(download);
}

void PageWindow::reportDownload(QWebEngineDownloadItem* download) {
    const QString path = download->downloadDirectory() + '/' + download->downloadFileName();
    if (auto events = sink()) events->downloadEvent(downloadStatus(download->state()), toStd(path));
}

void PageWindow::closeEvent(QCloseEvent* event) {
    // The close is refused here; the window closes only if the path through requestClose decides
    // so.
    event->ignore();
    requestClose();
}

void PageWindow::requestClose() {
    // The user's close goes to the sink, which decides; closing lets the window go.
    const scoped_refptr<NativeWindow> window = window_;
    if (window) window->requestClose();
}

void PageWindow::changeEvent(QEvent* event) {
    QWebEngineView::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // Only activation changes are reported, as whether this window is now active.
    if (auto events = sink()) events->focusEvent(isActiveWindow());
}

// Entering is judged exactly like moving.
void PageWindow::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void PageWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (fileDropsAccepted_ && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PageWindow::dropEvent(QDropEvent* event) {
    if (!fileDropsAccepted_ || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are dropped; the drop is still accepted, even when no paths remain.
        if (url.isLocalFile()) paths.push_back(toStd(url.toLocalFile()));
    }
    event->acceptProposedAction();
    if (auto events = sink()) events->notifyDragDropEvent(paths);
}

}  // namespace veltranelib
