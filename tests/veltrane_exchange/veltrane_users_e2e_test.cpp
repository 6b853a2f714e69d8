// The real program run as an unprivileged user under umask 000, with this process as its host and peers of its own
// user and of another one on its listening socket.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "VeltraneChild.h"
#include "cefexchange/messages.h"
#include "other_user.h"
#include "raw_host.h"

namespace {

using namespace exchange_test;
using veltrane_host::ChildProcess;

#ifdef VELTRANE_SANITIZED
constexpr auto kExitDeadline = 5s;  // instrumented builds take longer to exit
#else
constexpr auto kExitDeadline = 2s;
#endif

// Encodes a handshake frame carrying the peer's name with kProtocol and kVersion: the bytes a peer
// writes first once it is connected to the listening socket.
std::string handshake(const std::string& name) {
    exchange::wire::Frame frame;
    frame.mutable_handshake()->set_name(name);
    frame.mutable_handshake()->set_protocol(kProtocol);
    frame.mutable_handshake()->set_version(kVersion);
    return exchange::encodeFrame(frame);
}

// Runs the command as the user, under umask 000.
std::unique_ptr<ChildProcess> runAs(const OtherUser& user, const std::vector<std::string>& command) {
    // The script takes on the user's ids and drops supplementary groups. The word "sh" fills $0,
    // so the command's words become "$@". Because of exec, setpriv and then the command take over
    // the shell's process, so the ChildProcess pid and exit status are the program's own, which
    // the abort test relies on.
    std::vector<std::string> arguments = {
        "-c",
        "umask 000 && exec setpriv --reuid=" + std::to_string(user.uid) + " --regid=" + std::to_string(user.gid) +
            " --clear-groups -- \"$@\"",
        "sh"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return std::make_unique<ChildProcess>("/bin/sh", arguments);
}

class VeltraneOfAUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        initProtocols();
        // Without two usable users the test is skipped, not failed.
        if (!owner || !stranger) GTEST_SKIP() << "only root can run the program as another user";
        // Runs test -x through the same setpriv path, to check that the user may execute the
        // binary at all.
        if (runAs(*owner, {"test", "-x", VELTRANE_BINARY})->waitForExit(10s) != 0)
            GTEST_SKIP() << "user " << owner->uid << " cannot run " << VELTRANE_BINARY << " through setpriv";
        // The user's folder, where anyone may reach a name; the host's socket, for the user to connect to.
        ASSERT_EQ(::chown((folder / ".").c_str(), owner->uid, owner->gid), 0);
        // 0711 lets others pass through the folder to a known name without listing it, so a
        // refused connection comes from the socket's own mode, not from the folder.
        ASSERT_EQ(::chmod((folder / ".").c_str(), 0711), 0);
        // hostPath already exists here because host is declared after folder and hostPath and
        // opened it when the fixture was built.
        ASSERT_EQ(::chown(hostPath.c_str(), owner->uid, owner->gid), 0);
    }

    void start() {
        // The program is told to reach the host at hostPath and to listen at listenPath.
        // host->accept is called before any message is sent.
        child = runAs(*owner, {VELTRANE_BINARY, "--from-webwindow", "-NamedPipeHandle", hostPath, "--listen=" + listenPath});
        host->accept("host");
    }

    void open(const std::string& id) {
        host->send(cefexchange::NewWindowMessage(id, "https://e2e.test/" + id, 10, 20, 640, 480, 0, true, "Standard", "",
                                                 false, "", ""));
        // Returns only once this window reports loadFinished, so later steps act on a loaded
        // window.
        ASSERT_TRUE(host->awaitEvent<cefexchange::SetCommandMessage>([&](const auto& event) {
            return event.getData().windowid() == id && event.getData().command() == "loadFinished";
        }));
    }

    // Whether a peer hears an event within 10 s: positions of the window are asked until it does.
    bool hearsEvents(OtherUserProcess& peer, const std::string& id) {
        // Each of the 100 rounds asks for the position and reads for up to 100, which makes up the
        // 10 s. Bytes are gathered across rounds, so a frame split over two reads is still
        // decoded. Frames without a message do not count.
        exchange::FrameReader heard;
        for (int asked = 0; asked < 100; ++asked) {
            host->send(cefexchange::SetCommandMessage(id, "GetPosition"));
            heard.append(peer.readSome(65536, 100));
            while (auto frame = heard.next()) {
                if (frame->has_message()) return true;
            }
        }
        return false;
    }

    const std::optional<OtherUser> owner = unusedUser();
    const std::optional<OtherUser> stranger = owner ? unusedUser(owner->uid + 1) : std::nullopt;
    TempFolder folder;
    const std::string hostPath = folder / "host.sock";
    const std::string listenPath = folder / "listen.sock";
    std::unique_ptr<RawHost> host = std::make_unique<RawHost>(hostPath);
    std::unique_ptr<ChildProcess> child;
};

TEST_F(VeltraneOfAUserTest, OnlyPeersOfItsUserHearItAndItsSocketGoesWhenTheHostDoes) {
    start();
    struct stat made {};
    ASSERT_EQ(::lstat(listenPath.c_str(), &made), 0);
    // Under umask 000, a mode of 0600 can only come from the program setting it, and the socket
    // must belong to the owner.
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(made.st_uid, owner->uid);
    open("w");

    OtherUserProcess friendly(*owner, OtherUserProcess::connectAndRelay(listenPath, handshake("friendly")));
    EXPECT_TRUE(hearsEvents(friendly, "w"));
    OtherUserProcess strange(*stranger, OtherUserProcess::connectAndRelay(listenPath, handshake("strange")));
    // The stranger's connection must fail with EACCES.
    EXPECT_EQ(strange.readAll(), connectFailure(EACCES)) << "and so it hears nothing";

    // Dropping the host closes the program's connection to it. The program must then exit with 0
    // and remove its listening socket. symlink_status makes even a dangling leftover link count as
    // present.
    host.reset();
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(listenPath)));
}

TEST_F(VeltraneOfAUserTest, ItsSocketGoesWithTheLastWindowAndWhenItAborts) {
    start();
    open("w");
    host->send(cefexchange::SetCommandMessage("w", "close"));
    EXPECT_EQ(child->waitForExit(kExitDeadline), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(listenPath)));

    // This second run uses the same fixture: start replaces child and accepts a new host
    // connection.
    start();
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(listenPath)));
    ::kill(child->pid(), SIGABRT);
    // An abort must still remove the socket. Death by the signal is expected as 128 plus the
    // signal's number.
    EXPECT_EQ(child->waitForExit(kExitDeadline), 128 + SIGABRT);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(listenPath)));
}

}  // namespace
