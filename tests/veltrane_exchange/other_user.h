#pragma once

// Another local user, played by a child process, for tests of what such a user can and cannot reach.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace exchange_test {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// A user and group that no account has, from the given number up; nothing when this process may not take on
// another user (it does not run as root).
inline std::optional<OtherUser> unusedUser(uid_t from = 61000) {
    if (::geteuid() != 0) return std::nullopt;
    for (uid_t id = from; id < from + 1000; ++id) {
        if (!::getpwuid(id) && !::getgrgid(id)) return OtherUser{id, id};
    }
    return std::nullopt;
}

// A child process that runs as the user. Its work may make only async-signal-safe calls (the parent has threads);
// what it writes to the descriptor it is given is read here.
class OtherUserProcess {
public:
    // A child's waits for its socket, and readSome's for the child, give up after this much silence.
    static constexpr int kPatienceMs = 10000;

    OtherUserProcess(const OtherUser& user, const std::function<void(int out)>& work) {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Only the channel stays open: the parent's sockets must not outlive it here.
            constexpr int kOut = 3;
            if (::dup2(channel[1], kOut) != kOut || ::close_range(kOut + 1, ~0U, 0) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setresgid(user.gid, user.gid, user.gid) != 0 || ::setresuid(user.uid, user.uid, user.uid) != 0)
                ::_exit(120);
            work(kOut);
            ::_exit(0);
        }
        ::close(channel[1]);
        out_ = channel[0];
    }
    ~OtherUserProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(out_);
    }
    OtherUserProcess(const OtherUserProcess&) = delete;
    OtherUserProcess& operator=(const OtherUserProcess&) = delete;

    // What the child writes next, up to size bytes; empty once it has ended or said nothing for limitMs.
    std::string readSome(std::size_t size = 65536, int limitMs = kPatienceMs) {
        pollfd ready{out_, POLLIN, 0};
        if (::poll(&ready, 1, limitMs) != 1) return {};
        std::string bytes(size, '\0');
        const ssize_t got = ::read(out_, bytes.data(), size);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }
    // Everything the child writes until it ends.
    std::string readAll() {
        std::string all;
        for (std::string more = readSome(); !more.empty(); more = readSome()) all += more;
        return all;
    }

    // A child's work: relays everything it hears on the socket until the other side closes it or falls silent.
    static void relay(int socket, int out) {
        char chunk[4096];
        for (;;) {
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, kPatienceMs) != 1) return;
            const ssize_t got = ::read(socket, chunk, sizeof chunk);
            if (got <= 0 || ::write(out, chunk, static_cast<std::size_t>(got)) != got) return;
        }
    }

    // A child's work: connects to the socket at path, says hello and relays what it hears. A failed connect is
    // written as "connect failed: " and its errno's number.
    static std::function<void(int)> connectAndRelay(const std::string& path, const std::string& hello) {
        return [path, hello](int out) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(path);
            if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                char failure[] = "connect failed: 000";
                const int error = errno;
                failure[16] = static_cast<char>('0' + error / 100 % 10);
                failure[17] = static_cast<char>('0' + error / 10 % 10);
                failure[18] = static_cast<char>('0' + error % 10);
                (void)!::write(out, failure, sizeof failure - 1);
                return;
            }
            if (::write(socket, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) return;
            relay(socket, out);
        };
    }

    // A child's work: listens on a new socket at path, writes "listening", and relays what the first peer to
    // connect says.
    static std::function<void(int)> listenAndRelay(const std::string& path) {
        return [path](int out) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(path);
            if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(socket, 1) != 0 || ::write(out, "listening", 9) != 9)
                return;
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, kPatienceMs) != 1) return;
            relay(::accept(socket, nullptr, nullptr), out);
        };
    }

private:
    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
        return address;
    }

    pid_t pid_ = -1;
    int out_ = -1;
};

inline std::string connectFailure(int error) {
    std::string digits = std::to_string(error);
    return "connect failed: " + std::string(3 - digits.size(), '0') + digits;
}

}  // namespace exchange_test
