// A small host: starts the browser-window host, opens two windows showing a page, moves one, asks positions, runs a
// modal round, closes both and prints every message it sends and hears; once over the pipe, where it also saves a
// screenshot of one window as a PNG file, then once over the exchange. Exits 0 only when everything expected was
// heard both times.
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include <boost/make_shared.hpp>

#include "ExchangeHost.h"
#include "HostMessages.h"
#include "PrivateFolder.h"
#include "VeltraneChild.h"
#include "cefclient_messages.pb.h"
#include "cefexchange/messages.h"

using cefclient_messages::windowMessage;
using veltrane_host::commandMessage;
using veltrane_host::modalMessage;
using namespace std::chrono_literals;

namespace {

// Every wait on the browser-window host, over either transport, gives up after this long.
constexpr auto kTimeout = 10s;
// A data: URL. Each '#' of the colours is written as %23, since a bare '#' would start a fragment
// and cut the page short.
constexpr char kDemoPage[] =
    "data:text/html,<title>Veltrane demo</title>"
    "<body style='font-family:sans-serif;background:%23f4f1ea'><h1 style='color:%23205080'>Veltrane</h1>"
    "<p>A page shown by the browser-window host.</p></body>";

// Produces one line per message: the window id, then the fields of the first part the message
// carries, checked in the order below. Any other message shows only its size.
std::string describe(const windowMessage& m) {
    std::ostringstream out;
    out << '[' << m.windowid() << "] ";
    if (m.has_newwindow()) {
        const auto& w = m.newwindow();
        out << "newWindow url=" << w.url() << " rect=" << w.x() << ',' << w.y() << ',' << w.width() << ','
            << w.height();
    } else if (m.has_setcommand()) {
        out << "setCommand " << m.setcommand().command();
    } else if (m.has_setposition()) {
        const auto& p = m.setposition();
        out << "setPosition " << p.x() << ',' << p.y() << ',' << p.width() << ',' << p.height();
    } else if (m.has_getposition()) {
        const auto& p = m.getposition();
        out << "getPosition " << p.x() << ',' << p.y() << ',' << p.width() << ',' << p.height();
    } else if (m.has_updateurl()) {
        out << "UpdateURL " << m.updateurl().url();
    } else if (m.has_setwindowmodal()) {
        out << "SetWindowModal modal=" << m.setwindowmodal().modal();
    } else if (m.has_setallwindowsactivated()) {
        out << "SetAllWindowsActivated activate=" << m.setallwindowsactivated().activate();
    } else if (m.has_settitle()) {
        out << "setTitle " << m.settitle().title();
    } else if (m.has_screenshot()) {
        out << "ScreenShot " << m.screenshot().width() << 'x' << m.screenshot().height() << ", "
            << m.screenshot().imagedata().size() << " bytes of PNG";
    } else {
        out << "(other message, " << m.ByteSizeLong() << " bytes)";
    }
    return out.str();
}

// What the script needs of a host, whichever way it speaks to the browser-window host.
class DemoLink {
public:
    virtual ~DemoLink() = default;
    // Blocks until the host shows it is ready; returns false on timeout.
    virtual bool started() = 0;
    virtual void open(const std::string& id, int x, int y) = 0;
    virtual void move(const std::string& id, int x, int y, int width, int height) = 0;
    virtual void command(const std::string& id, const std::string& word) = 0;
    virtual void modal(const std::string& id, bool on) = 0;
    // Each hear method prints what arrives until a matching message comes. After kTimeout it
    // prints a reason and returns false.
    virtual bool hearCommand(const std::string& id, const std::string& word) = 0;
    virtual bool hearPosition(const std::string& id, int x, int y, int width, int height) = 0;
    virtual bool hearModal(const std::string& id, bool modal) = 0;
    // Saves the window's screenshot as a PNG file and prints its path, where the transport carries screenshots.
    virtual bool saveScreenshot(const std::string&) { return true; }
    // What the host hears once the last window has closed.
    virtual bool hearEnd() = 0;
    virtual std::optional<int> exitStatus() = 0;

    // Prints the reason and returns false, so a caller can write return fail(...).
    bool fail(const std::string& reason) {
        std::cout << "!! " << reason << '\n';
        return false;
    }
};

class PipeDemo : public DemoLink {
public:
    // The pipe child gets only --from-webwindow and speaks through child_'s send and receive.
    explicit PipeDemo(const std::string& program) : child_(program, {"--from-webwindow"}) {}

    // Ready means a frame holding the plain word ProcessCreated arrives.
    bool started() override { return hearWord("ProcessCreated"); }
    void open(const std::string& id, int x, int y) override {
        send(veltrane_host::newWindowMessage(id, kDemoPage, x, y, 640, 480));
    }
    void move(const std::string& id, int x, int y, int width, int height) override {
        send(veltrane_host::positionMessage(id, x, y, width, height));
    }
    void command(const std::string& id, const std::string& word) override { send(commandMessage(id, word)); }
    void modal(const std::string& id, bool on) override { send(modalMessage(id, on)); }
    bool hearEnd() override { return hearWord("closePipes"); }

    void send(const windowMessage& message) {
        std::cout << "-> " << describe(message) << '\n';
        // A failed send is printed but does not stop the script; the next hear then runs out of
        // time.
        if (!child_.send(message.SerializeAsString())) fail("the host no longer reads its input");
    }

    // Prints what arrives until the expected payload shows up; false on timeout.
    bool hear(const std::string& what, const std::function<bool(const std::string&)>& expected) {
        while (auto frame = child_.receive(kTimeout)) {
            windowMessage message;
            // A frame is described as a message only if it parses and is not empty. An empty frame
            // would parse as an empty message, so it is printed raw, as are frames that do not
            // parse.
            const bool isMessage = message.ParseFromString(*frame) && !frame->empty();
            std::cout << "<- " << (isMessage ? describe(message) : *frame) << '\n';
            // Frames before the expected one are printed and dropped.
            if (expected(*frame)) return true;
        }
        return fail("did not hear " + what);
    }

    bool hearWord(const std::string& word) {
        return hear('"' + word + '"', [&](const std::string& frame) { return frame == word; });
    }

    bool hearMessage(const std::string& what, const std::function<bool(const windowMessage&)>& expected) {
        return hear(what, [&](const std::string& frame) {
            windowMessage message;
            // Frames that do not parse never match.
            return message.ParseFromString(frame) && expected(message);
        });
    }

    bool hearCommand(const std::string& id, const std::string& word) override {
        return hearMessage(id + " " + word, [&](const windowMessage& m) {
            return m.windowid() == id && m.has_setcommand() && m.setcommand().command() == word;
        });
    }

    bool hearPosition(const std::string& id, int x, int y, int width, int height) override {
        return hearMessage(id + " position", [&](const windowMessage& m) {
            const auto& p = m.getposition();
            return m.windowid() == id && m.has_getposition() && p.x() == x && p.y() == y && p.width() == width &&
                   p.height() == height;
        });
    }

    bool hearModal(const std::string& id, bool modal) override {
        return hearMessage(id + " modal report", [&](const windowMessage& m) {
            return m.windowid() == id && m.has_setwindowmodal() && m.setwindowmodal().modal() == modal;
        });
    }

    bool saveScreenshot(const std::string& id) override {
        send(commandMessage(id, "getScreenshot"));
        windowMessage shot;
        // The matching message is copied out so its image bytes outlive the predicate.
        const bool heard = hearMessage(id + " screenshot", [&](const windowMessage& m) {
            if (m.windowid() != id || !m.has_screenshot()) return false;
            shot = m;
            return true;
        });
        if (!heard) return false;
        // In a folder of its own, where no one else can plant a file or a link; it is kept for the user to look at.
        const std::string path = veltrane_host::makePrivateFolder("veltrane-demo") + "/" + id + ".png";
        // The image bytes are written exactly as they arrived.
        std::ofstream(path, std::ios::binary) << shot.screenshot().imagedata();
        std::cout << "-- screenshot of " << id << " saved as " << path << " (its folder is kept)\n";
        return true;
    }

    std::optional<int> exitStatus() override { return child_.waitForExit(kTimeout); }

private:
    veltrane_host::ChildProcess child_;
};

// The same host over the exchange: it listens, and the browser-window host connects to it.
class ExchangeDemo : public DemoLink {
public:
    // host_ is declared before child_, so it is built first and its socket path exists when the
    // child is started with that path as -NamedPipeHandle.
    explicit ExchangeDemo(const std::string& program)
        : child_(program, {"--from-webwindow", "-NamedPipeHandle", host_.socketPath()}) {}

    // Ready means the program has connected to host_, and partner() then names it.
    bool started() override {
        if (!host_.waitForPartner(kTimeout)) return fail("the browser-window host did not attach");
        std::cout << "<- attached: " << *host_.partner() << '\n';
        return true;
    }
    void open(const std::string& id, int x, int y) override {
        // Uses the same page and the same 640 by 480 size as the pipe transport's open.
        send(boost::make_shared<cefexchange::NewWindowMessage>(id, kDemoPage, x, y, 640, 480, 0, true,
                                                               "Standard", "", false, "", ""));
    }
    void move(const std::string& id, int x, int y, int width, int height) override {
        send(boost::make_shared<cefexchange::SetPositionMessage>(id, x, y, width, height, true, 0u, false));
    }
    void command(const std::string& id, const std::string& word) override {
        send(boost::make_shared<cefexchange::SetCommandMessage>(id, word));
    }
    void modal(const std::string& id, bool on) override {
        send(boost::make_shared<cefexchange::SetWindowModalMessage>(id, on));
    }
    bool hearCommand(const std::string& id, const std::string& word) override {
        return hear<cefexchange::SetCommandMessage>(id + " " + word, [&](const auto& data) {
            return data.windowid() == id && data.command() == word;
        });
    }
    bool hearPosition(const std::string& id, int x, int y, int width, int height) override {
        return hear<cefexchange::GetPositionMessage>(id + " position", [&](const auto& p) {
            return p.windowid() == id && p.x() == x && p.y() == y && p.width() == width && p.height() == height;
        });
    }
    bool hearModal(const std::string& id, bool modal) override {
        return hear<cefexchange::SetWindowModalMessage>(id + " modal report", [&](const auto& data) {
            return data.windowid() == id && data.modal() == modal;
        });
    }
    bool hearEnd() override {
        if (!host_.waitForPartnerGone(kTimeout)) return fail("the browser-window host did not end its connection");
        std::cout << "<- connection ended\n";
        return true;
    }
    std::optional<int> exitStatus() override { return child_.waitForExit(kTimeout); }

private:
    // Each message is printed, then sent, waiting up to kTimeout for a reply. A missing reply is
    // printed but does not stop the script.
    void send(const boost::shared_ptr<const foundation::msg_svc::exchange::Message>& message) {
        std::ostringstream text;
        message->toString(text, 0);
        std::cout << "-> " << text.str() << '\n';
        if (!host_.command(message, kTimeout)) fail("no reply to " + text.str());
    }

    // Prints what arrives until a message of type M satisfies the predicate; false on timeout.
    template <class M, class Expected>
    bool hear(const std::string& what, Expected expected) {
        bool found = false;
        host_.waitFor([&](const auto& received) {
            for (; printed_ < received.size(); ++printed_) {
                std::ostringstream text;
                received[printed_].message->toString(text, 0);
                std::cout << "<- " << text.str() << '\n';
                // dynamic_pointer_cast yields null for other message types, which then never
                // match.
                auto message = boost::dynamic_pointer_cast<const M>(received[printed_].message);
                if (message && expected(message->getData())) {
                    found = true;
                    ++printed_;
                    return true;
                }
            }
            return false;
        }, kTimeout);
        return found || fail("did not hear " + what);
    }

    veltrane_host::ExchangeHost host_;
    veltrane_host::ChildProcess child_;
    // Index of the first received message not yet printed or searched.
    std::size_t printed_ = 0;
};

// Runs the script over either transport and stops at the first expectation that is not met.
bool runDemo(DemoLink& host) {
    if (!host.started()) return false;
    host.open("first", 100, 100);
    if (!host.hearCommand("first", "loadFinished")) return false;
    host.open("second", 200, 150);
    if (!host.hearCommand("second", "loadFinished")) return false;
    // Only the pipe transport saves a screenshot; the base method just returns true.
    if (!host.saveScreenshot("first")) return false;

    // first is moved, so its position must report the new rect. second is left alone and must
    // still report the rect it opened with: 200,150 and 640 by 480.
    host.move("first", 40, 50, 800, 600);
    host.command("first", "GetPosition");
    if (!host.hearPosition("first", 40, 50, 800, 600)) return false;
    host.command("second", "GetPosition");
    if (!host.hearPosition("second", 200, 150, 640, 480)) return false;

    std::cout << "-- modal round\n";
    // Making second modal must make the host deactivate first and report second's modal state
    // back; ending it must reverse both.
    host.modal("second", true);
    if (!host.hearCommand("first", "setDeactivateCurrentWindow") || !host.hearModal("second", true)) return false;
    host.modal("second", false);
    if (!host.hearCommand("first", "setActivateCurrentWindow") || !host.hearModal("second", false)) return false;

    std::cout << "-- closing\n";
    host.command("first", "close");
    host.command("second", "close");
    // After both windows close, the host must signal its end: the word closePipes over the pipe,
    // or a dropped connection over the exchange.
    if (!host.hearEnd()) return false;
    const auto status = host.exitStatus();
    // An empty optional also differs from 0, so a process that gave no status fails the run as
    // well.
    if (status != 0) return host.fail("the host process did not exit with 0");
    std::cout << "-- the host process exited with 0\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The binary may be given as the first argument; otherwise the built-in path is used.
    const std::string program = argc > 1 ? argv[1] : VELTRANE_BINARY;
    try {
        std::cout << "== over the pipe\n";
        PipeDemo pipe(program);
        // The exchange run follows whatever the pipe run's result was, and 0 is returned only if
        // both succeeded.
        const bool pipeOk = runDemo(pipe);
        std::cout << "== over the exchange\n";
        ExchangeDemo exchange(program);
        const bool exchangeOk = runDemo(exchange);
        const bool ok = pipeOk && exchangeOk;
        std::cout << (ok ? "demo: everything expected was heard\n" : "demo: FAILED\n");
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::cout << "demo: " << error.what() << '\n';
        return 1;
    }
}
