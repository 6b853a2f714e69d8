// The real program run by a user of no account while root, a second user, plants files: no password in any
// record, a log file of its own, no link followed, no mask read loosely.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include "ExchangeHost.h"
#include "VeltraneChild.h"
#include "cefclient_messages.pb.h"
#include "cefexchange/messages.h"
#include "other_user.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kWait = 10s;
constexpr char kPassword[] = "Pa55-neighbour-sees-771";
constexpr char kUser[] = "proxy-user-5519";
constexpr int kNoUnprivilegedUser = 77;

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the body in a child process as a user of no account, under umask 022; checks that fail there fail the
// test. Skips when this process cannot change its user or that user cannot run the program.
void asUnprivilegedUser(const std::function<void()>& body) {
    const auto user = exchange_test::unusedUser(64000);
    if (!user) GTEST_SKIP() << "needs root to run the program as a user of no account";
    const uid_t id = user->uid;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0 ||
            ::access(VELTRANE_BINARY, X_OK) != 0) {
            std::_Exit(kNoUnprivilegedUser);
        }
        ::umask(022);
        body();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoUnprivilegedUser)
        GTEST_SKIP() << "user " << id << " cannot run " << VELTRANE_BINARY;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed as user " << id << "; see above";
}

// Everything a run wrote to standard error until it ended.
std::string errorsUntilExit(veltrane_host::ChildProcess& child) {
    std::string text;
    while (auto more = child.receiveErrorText(kWait)) text += *more;
    EXPECT_EQ(child.waitForExit(kWait), 0);
    return text;
}

// Sends the proxy credentials over the exchange, then ends the connection; what went to standard error.
std::string proxyAuthOverExchange(const std::vector<std::string>& environment) {
    veltrane_host::ExchangeHost host;
    veltrane_host::ChildProcess child(
        VELTRANE_BINARY, {"--from-webwindow", "-NamedPipeHandle", host.socketPath()}, environment);
    EXPECT_TRUE(host.waitForPartner(kWait));
    EXPECT_TRUE(
        host.command(boost::make_shared<cefexchange::ProxyAuthMessage>("w", kUser, kPassword), kWait));
    host.close();
    return errorsUntilExit(child);
}

std::string proxyAuthOverPipe(const std::vector<std::string>& environment) {
    veltrane_host::ChildProcess child(VELTRANE_BINARY, {"--from-webwindow"}, environment);
    cefclient_messages::windowMessage message;
    message.set_windowid("w");
    message.mutable_proxyauth()->set_username(kUser);
    message.mutable_proxyauth()->set_password(kPassword);
    EXPECT_TRUE(child.send(message.SerializeAsString()));
    child.closeInput();
    return errorsUntilExit(child);
}

// A folder that both users write in, without the sticky bit: the kernel does not stand between a link
// planted there and a program that follows it.
class VeltranePrivateLogs : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("veltrane-private-logs-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file of root's that anyone may write, so that only the program's own care keeps it unchanged.
    fs::path rootsFile(const std::string& name) {
        const fs::path path = folder / name;
        std::ofstream(path) << "root's own\n";
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        return path;
    }

    fs::path folder;
};

TEST_F(VeltranePrivateLogs, PasswordIsInNoRecordOfEitherTransport) {
    asUnprivilegedUser([this] {
        for (const std::string mask : {"0xFFFF", "1"}) {
            for (const bool exchange : {true, false}) {
                SCOPED_TRACE(mask + (exchange ? " over the exchange" : " over the pipe"));
                const fs::path logFile =
                    folder / ("records-" + mask + (exchange ? "-exchange" : "-pipe") + ".log");
                const std::vector<std::string> toFile = {"LUMBRITH_LOG_MASK=" + mask,
                                                         "LUMBRITH_LOG_FILE=" + logFile.string()};
                const std::vector<std::string> toErrors = {"LUMBRITH_LOG_MASK=" + mask, "LUMBRITH_LOG_FILE="};
                const std::string errors =
                    exchange ? proxyAuthOverExchange(toFile) : proxyAuthOverPipe(toFile);
                const std::string records = readFile(logFile);
                const std::string errorRecords =
                    exchange ? proxyAuthOverExchange(toErrors) : proxyAuthOverPipe(toErrors);
                for (const std::string* text : {&errors, &records, &errorRecords}) {
                    EXPECT_EQ(text->find(kPassword), std::string::npos) << *text;
                }
                if (exchange) {
                    // The message is in the records, its password hidden.
                    EXPECT_NE(records.find(std::string("username: \"") + kUser + "\" password: <hidden>"),
                              std::string::npos)
                        << records;
                    EXPECT_NE(errorRecords.find("password: <hidden>"), std::string::npos) << errorRecords;
                }
            }
        }
    });
}

TEST_F(VeltranePrivateLogs, LogFileIsTheUsersAloneAndPlantedFilesAreRefused) {
    const fs::path victim = rootsFile("victim");
    fs::create_symlink(victim, folder / "planted.log");
    const fs::path others = rootsFile("others.log");
    asUnprivilegedUser([this, victim, others] {
        const fs::path own = folder / "own.log";
        proxyAuthOverPipe({"LUMBRITH_LOG_MASK=0xFFFF", "LUMBRITH_LOG_FILE=" + own.string()});
        struct stat status {};
        ASSERT_EQ(::stat(own.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_uid, ::getuid());
        EXPECT_NE(readFile(own).find("logging enabled"), std::string::npos);

        for (const auto& [path, why] : {std::pair{folder / "planted.log", "it is a link"},
                                        std::pair{others, "it belongs to another user"}}) {
            const std::string errors =
                proxyAuthOverPipe({"LUMBRITH_LOG_MASK=0xFFFF", "LUMBRITH_LOG_FILE=" + path.string()});
            const std::string refusal = "refused LUMBRITH_LOG_FILE=" + path.string() + ": " + why;
            EXPECT_NE(errors.find(refusal), std::string::npos) << errors;
            EXPECT_EQ(errors.find(refusal), errors.rfind(refusal)) << "said once";
            EXPECT_NE(errors.find("logging enabled"), std::string::npos)
                << "the records go to standard error";
        }
    });
    EXPECT_EQ(readFile(victim), "root's own\n");
    EXPECT_EQ(readFile(others), "root's own\n");
}

TEST_F(VeltranePrivateLogs, MasksThatAreNotStrictNumbersSwitchNothingOn) {
    asUnprivilegedUser([] {
        for (const std::string mask :
             {"-1", "18446744073709551624", "0x1FFFFFFFFFFFFFFFF", "0x1FFFFFFFF", " 12", "+12", "0xFFFF "}) {
            for (const std::string& variable :
                 {"LUMBRITH_LOG_MASK=" + mask, "LUMBRITH_LOG_CHANNELS=client::CEFBrowserService=" + mask}) {
                SCOPED_TRACE(variable);
                const std::string errors = proxyAuthOverExchange({variable, "LUMBRITH_LOG_FILE="});
                EXPECT_EQ(errors.find("] <"), std::string::npos) << "a record was made: " << errors;
                const auto refusal = errors.find("refused LUMBRITH_LOG_");
                EXPECT_NE(refusal, std::string::npos) << errors;
                EXPECT_EQ(refusal, errors.rfind("refused LUMBRITH_LOG_")) << "said once: " << errors;
            }
        }
    });
}

}  // namespace
