// The real program driven over its pipe by a host of the test's own.
#include <signal.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "HostCommands.h"
#include "PrivateFolder.h"
#include "VeltraneChild.h"
#include "cefclient_messages.pb.h"

using cefclient_messages::windowMessage;
using host_messages::command;
using host_messages::newWindow;
using host_messages::position;
using namespace std::chrono_literals;

namespace {

// The limit of each single read from the child, not of a whole wait: loops that read repeatedly
// restart it with every frame.
constexpr auto kReadTimeout = 5s;
// Generous: an exit is waited for, not timed, so a loaded machine does not fail the test.
constexpr auto kExitDeadline = 10s;

// Holds one child process at a time; each start replaces it, which lets loops run several
// processes in one test.
class VeltraneProcessTest : public ::testing::Test {
protected:
    // The first frame must be ProcessCreated; a failed assertion here returns only from start, so
    // the test body goes on with that child.
    void start(std::vector<std::string> arguments = {"--from-webwindow"}) {
        child = std::make_unique<veltrane_host::ChildProcess>(VELTRANE_BINARY, arguments);
        ASSERT_EQ(child->receive(kReadTimeout), "ProcessCreated");
    }

    void send(const windowMessage& message) { ASSERT_TRUE(child->send(message.SerializeAsString())); }

    // Reads window messages until one satisfies the predicate; fails on timeout.
    template <class Predicate>
    windowMessage awaitMessage(Predicate predicate) {
        // Frames that do not parse or do not match are dropped; only a read that times out ends
        // the loop, returning an empty message so the caller's checks fail too.
        for (;;) {
            auto frame = child->receive(kReadTimeout);
            if (!frame) {
                ADD_FAILURE() << "no matching message in time";
                return {};
            }
            windowMessage message;
            if (message.ParseFromString(*frame) && predicate(message)) return message;
        }
    }

    windowMessage awaitCommand(const std::string& id, const std::string& word) {
        return awaitMessage([&](const windowMessage& m) {
            return m.windowid() == id && m.has_setcommand() && m.setcommand().command() == word;
        });
    }

    // Waits for loadFinished so the commands that follow find a window that has finished loading.
    void openWindow(const std::string& id) {
        send(newWindow(id));
        awaitCommand(id, "loadFinished");
    }

    // Matches the answer by window id and position part, skipping any events that arrive in
    // between.
    windowMessage askPosition(const std::string& id) {
        send(command(id, "GetPosition"));
        return awaitMessage([&](const windowMessage& m) { return m.windowid() == id && m.has_getposition(); });
    }

    // Reads until "closePipes"; false when the stream ends or stays silent first.
    bool awaitClosePipes(std::chrono::milliseconds timeout = kReadTimeout) {
        // Each frame restarts the timeout, so a child that keeps talking is read until closePipes
        // or the end of its output.
        while (auto frame = child->receive(timeout)) {
            if (*frame == "closePipes") return true;
        }
        return false;
    }

    using HostEnding = std::pair<const char*, std::function<void()>>;

    // The host closing its end of the pipe, cleanly or inside a frame.
    std::vector<HostEnding> closedPipeEndings() {
        return {
            {"clean end", [this] { child->closeInput(); }},
            {"end inside a frame",
             [this] {
                 // The header announces 10 bytes but only 3 follow before the input is closed, so
                 // the stream ends inside a frame.
                 ASSERT_TRUE(child->sendRaw(veltrane_host::frameHeader(10) + "abc"));
                 child->closeInput();
             }},
        };
    }

    std::unique_ptr<veltrane_host::ChildProcess> child;
};

// The id of a process that has ended and been reaped.
pid_t deadProcessID() {
    // Starts /bin/true and waits for its exit, so the returned id belongs to a process already
    // reaped.
    veltrane_host::ChildProcess ended("/bin/true", {});
    EXPECT_TRUE(ended.waitForExit(kReadTimeout));
    return ended.pid();
}


}  // namespace

TEST_F(VeltraneProcessTest, NewWindowReportsItsCreationAndLoadInOrder) {
    start();
    send(newWindow("w1"));
    std::vector<std::string> seen;
    std::string reportedURL;
    // Collects the window's commands until its URL report arrives; the order checks below run on
    // what was seen up to then.
    while (reportedURL.empty()) {
        const windowMessage message = awaitMessage([](const windowMessage& m) { return m.windowid() == "w1"; });
        if (message.has_setcommand()) seen.push_back(message.setcommand().command());
        if (message.has_updateurl()) reportedURL = message.updateurl().url();
    }
    EXPECT_EQ(reportedURL, "https://e2e.test/w1");
    // The index of the word, or seen.size() when absent: with three words seen, a missing one
    // gives 3, which fails the ASSERT_LT presence checks.
    auto position = [&](const std::string& word) { return std::find(seen.begin(), seen.end(), word) - seen.begin(); };
    ASSERT_LT(position("browserCreated"), static_cast<long>(seen.size()));
    ASSERT_LT(position("loadStarted"), static_cast<long>(seen.size()));
    ASSERT_LT(position("loadFinished"), static_cast<long>(seen.size()));
    EXPECT_LT(position("loadStarted"), position("loadFinished"));
}

TEST_F(VeltraneProcessTest, PositionIsAnsweredAndOnlyTheFirstSubMessageActs) {
    start();
    openWindow("w1");
    windowMessage answer = askPosition("w1");
    EXPECT_EQ(answer.getposition().width(), 640);
    EXPECT_EQ(answer.getposition().height(), 480);

    // One message carrying both a position and a close; only the position is expected to act, so
    // the window must survive with x 1 and width 300.
    windowMessage both;
    both.set_windowid("w1");
    auto* position = both.mutable_setposition();
    position->set_x(1), position->set_y(2), position->set_width(300), position->set_height(200);
    position->set_didendresize(true), position->set_timestamp(0);
    both.mutable_setcommand()->set_command("close");
    send(both);
    answer = askPosition("w1");
    EXPECT_EQ(answer.getposition().x(), 1);
    EXPECT_EQ(answer.getposition().width(), 300);
    EXPECT_FALSE(child->waitForExit(0ms)) << "the second sub-message closed the window";
}

TEST_F(VeltraneProcessTest, BrokenMessagesAreDroppedAndTheProcessGoesOn) {
    start();
    openWindow("w1");
    // An empty frame, bytes that do not parse, an unknown window and a command in the wrong case
    // must all be dropped without ending the process.
    ASSERT_TRUE(child->send(""));
    ASSERT_TRUE(child->send("\x0a\xff\xff\xff garbage"));
    send(command("no-such-window", "close"));
    send(command("w1", "Close"));
    const windowMessage answer = askPosition("w1");
    // The unchanged height of 480 shows that none of the broken messages touched w1.
    EXPECT_EQ(answer.getposition().height(), 480);
    EXPECT_FALSE(child->waitForExit(0ms));
}

TEST_F(VeltraneProcessTest, ClosingTheLastWindowSendsClosePipesAndExitsCleanly) {
    start();
    openWindow("a");
    openWindow("b");
    send(command("a", "close"));
    send(command("b", "close"));
    bool closePipes = false;
    while (auto frame = child->receive(kReadTimeout)) {
        if (*frame == "closePipes") {
            closePipes = true;
            break;
        }
    }
    EXPECT_TRUE(closePipes);
    // The bare control words go to standard error as well.
    EXPECT_EQ(child->receiveError(kReadTimeout), "ProcessCreated");
    EXPECT_EQ(child->receiveError(kReadTimeout), "closePipes");
    EXPECT_EQ(child->waitForExit(kReadTimeout), 0);
}

TEST_F(VeltraneProcessTest, HostEndingClosesEveryWindowAndEndsTheProcess) {
    veltrane_host::ChildProcess host("/bin/sleep", {"60"});
    start({"--from-webwindow", "--processid=" + std::to_string(host.pid())});
    openWindow("a");
    openWindow("b");
    ::kill(host.pid(), SIGKILL);
    // Reaping the killed host makes its id name no running process, which the child's watch must
    // notice.
    ASSERT_TRUE(host.waitForExit(kReadTimeout));
    bool closePipes = false;
    while (auto frame = child->receive(kReadTimeout)) {
        if ((closePipes = *frame == "closePipes")) break;
    }
    EXPECT_TRUE(closePipes);
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
}

TEST_F(VeltraneProcessTest, HostEndingWithoutWindowsEndsTheProcessToo) {
    veltrane_host::ChildProcess host("/bin/sleep", {"60"});
    start({"--from-webwindow", "--processid=" + std::to_string(host.pid())});
    ::kill(host.pid(), SIGKILL);
    ASSERT_TRUE(host.waitForExit(kReadTimeout));
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
}

TEST_F(VeltraneProcessTest, EngineSubProcessReturnsAtOnceWithoutWindowOrTransport) {
    veltrane_host::ChildProcess renderer(VELTRANE_BINARY, {"--type=renderer"});
    // With an engine sub-process type the program exits at once with 0 and writes no frame on its
    // pipe.
    EXPECT_EQ(renderer.waitForExit(kReadTimeout), 0);
    EXPECT_FALSE(renderer.receive(100ms));
}

TEST_F(VeltraneProcessTest, StandaloneStartOpensOneWindowAndNoTransport) {
    const veltrane_host::PrivateFolder folder("veltrane-standalone");
    const std::string logFile = folder / "veltrane.log";
    ::setenv("LUMBRITH_LOG_CHANNELS", "nativewindowmanager::modality=4", 1);
    ::setenv("LUMBRITH_LOG_FILE", logFile.c_str(), 1);
    // The variables are set only around the spawn, so the child inherits them and later children
    // do not.
    veltrane_host::ChildProcess standalone(VELTRANE_BINARY, {"--url=https://standalone.test/"});
    ::unsetenv("LUMBRITH_LOG_CHANNELS");
    ::unsetenv("LUMBRITH_LOG_FILE");
    // The window's registration is logged once it is made; a loaded machine may take a while.
    std::string text;
    // Re-reads the whole log every 20 ms until the registration line appears or kReadTimeout
    // passes.
    for (const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
         text.find("Registering a new window") == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        std::ifstream log(logFile);
        text.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    EXPECT_FALSE(standalone.receive(1s)) << "a standalone window talks to nobody";
    // The host's commands are not read either: the window stays open.
    EXPECT_TRUE(standalone.send(command("", "close").SerializeAsString()));
    EXPECT_FALSE(standalone.waitForExit(500ms));
    std::ifstream log(logFile);
    text.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    std::size_t registrations = 0;
    // Counts every occurrence, searching on from one past each match; exactly one window must have
    // been registered.
    for (auto at = text.find("Registering a new window"); at != std::string::npos;
         at = text.find("Registering a new window", at + 1)) {
        ++registrations;
    }
    EXPECT_EQ(registrations, 1u) << text;
}

// Ten runs, since both halves race the process's end against a window being made.
TEST_F(VeltraneProcessTest, WindowsOpenedAsTheProcessEndsNeverCrashIt) {
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        // The watch finds the host gone at once while the new window is still being made.
        start({"--from-webwindow", "--processid=" + std::to_string(deadProcessID())});
        child->send(newWindow("late").SerializeAsString());  // the process may be gone already
        awaitClosePipes();
        EXPECT_EQ(child->waitForExit(kReadTimeout), 0);

        // Each close may end the process while the next window is being made.
        start();
        std::string burst;
        // 200 open-and-close pairs plus one last window, framed by hand into a single write so
        // commands arrive while earlier windows are still closing.
        for (int i = 0; i < 200; ++i) {
            const std::string id = "w" + std::to_string(i);
            for (const windowMessage& message : {newWindow(id), command(id, "close")}) {
                const std::string payload = message.SerializeAsString();
                burst += veltrane_host::frameHeader(static_cast<std::uint32_t>(payload.size())) + payload;
            }
        }
        const std::string last = newWindow("last").SerializeAsString();
        burst += veltrane_host::frameHeader(static_cast<std::uint32_t>(last.size())) + last;
        child->sendRaw(burst);  // the process may end before it has read all of it
        child->closeInput();
        // Drains every frame until the stream ends or stays silent, before the exit code is
        // checked.
        while (child->receive(kReadTimeout)) {
        }
        EXPECT_EQ(child->waitForExit(kReadTimeout), 0);
    }
}

TEST_F(VeltraneProcessTest, EveryEndOfTheHostsPipeClosesTheWindowsAndEndsTheProcess) {
    std::vector<HostEnding> endings = closedPipeEndings();
    // The host keeps its end open: the oversized length alone ends the stream.
    endings.push_back(
        {"oversized frame", [&] { ASSERT_TRUE(child->sendRaw(veltrane_host::frameHeader((64u << 20) + 1))); }});
    for (const auto& [name, endPipe] : endings) {
        SCOPED_TRACE(name);
        start();
        openWindow("a");
        openWindow("b");
        // Ends the host's side in the way named by the trace; both windows must then close with
        // closePipes and exit code 0.
        endPipe();
        EXPECT_TRUE(awaitClosePipes());
        EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
    }
    // Without any window the end of the pipe ends the process too.
    start();
    child->closeInput();
    EXPECT_TRUE(awaitClosePipes());
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
}

TEST_F(VeltraneProcessTest, QtClientModeWithNoReceiverEndsWithEveryEndOfItsHost) {
    std::unique_ptr<veltrane_host::ChildProcess> host;
    std::vector<HostEnding> endings = closedPipeEndings();
    endings.push_back({"watched host exits", [&] {
                           ::kill(host->pid(), SIGKILL);
                           ASSERT_TRUE(host->waitForExit(kReadTimeout));
                       }});
    for (const auto& [name, endHost] : endings) {
        SCOPED_TRACE(name);
        // A fresh sleeping host for each ending, since the third ending kills the watched one.
        host = std::make_unique<veltrane_host::ChildProcess>("/bin/sleep", std::vector<std::string>{"60"});
        start({"--from-webwindow", "--using-qt", "--processid=" + std::to_string(host->pid())});
        send(newWindow("signalled"));  // becomes a signal nobody receives; no window opens
        endHost();
        EXPECT_TRUE(awaitClosePipes());
        EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
    }
}

TEST_F(VeltraneProcessTest, ScreenshotLargerThanAnyScreenIsRefusedAndTheProcessGoesOn) {
    start();
    openWindow("w1");
    // Width and height set to 2147483647, the largest 32-bit int; a screenshot of that size is
    // answered with empty data and zero size, while the position keeps the value.
    send(position("w1", 2147483647, 2147483647));
    send(command("w1", "getScreenshot"));
    const windowMessage refused = awaitMessage([](const windowMessage& m) { return m.has_screenshot(); });
    EXPECT_EQ(refused.screenshot().imagedata(), "");
    EXPECT_EQ(refused.screenshot().width(), 0);
    EXPECT_EQ(refused.screenshot().height(), 0);
    EXPECT_EQ(askPosition("w1").getposition().width(), 2147483647);

    send(position("w1", 64, 32));
    send(command("w1", "getScreenshot"));
    const windowMessage taken = awaitMessage([](const windowMessage& m) { return m.has_screenshot(); });
    EXPECT_EQ(taken.screenshot().width(), 64);
    // rfind at 0 returns 0 only when the image data starts with the given prefix.
    EXPECT_EQ(taken.screenshot().imagedata().rfind("\x89PNG", 0), 0u);
}

TEST_F(VeltraneProcessTest, ProcessIdThatNamesNoProcessEndsOnlyWhenNegative) {
    // Process ids that are zero, not a number or empty watch no host: the child stays up 600 ms
    // and ends only when its input closes.
    for (const char* value : {"0", "not-a-number", ""}) {
        SCOPED_TRACE(value);
        start({"--from-webwindow", std::string("--processid=") + value});
        EXPECT_FALSE(child->waitForExit(600ms)) << "no host is watched";
        child->closeInput();
        EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
    }
    // A negative id ends the process at once with closePipes.
    start({"--from-webwindow", "--processid=-5"});
    EXPECT_TRUE(awaitClosePipes());
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
}
