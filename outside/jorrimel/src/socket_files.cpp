#include "socket_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace cef::transport::socket_files {
namespace {

// Fixed slots, so that a signal handler can walk them.
struct BoundFile {
    std::atomic<bool> held{false};
    char path[sizeof(sockaddr_un::sun_path)] = {};
    dev_t device = 0;
    ino_t inode = 0;
};

constexpr std::size_t kMostFiles = 32;
std::array<BoundFile, kMostFiles> boundFiles;
std::mutex boundFilesMutex;  // for those who take or free a slot

// Async-signal-safe.
void removeIfStillBound(const char* path, dev_t device, ino_t inode) {
    struct stat now{};
    if (::fstatat(AT_FDCWD, path, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(now.st_mode) && now.st_dev == device &&
        now.st_ino == inode)
        ::unlink(path);
}

// Async-signal-safe.
void removeAll() {
    for (const BoundFile& file : boundFiles) {
        if (file.held.load(std::memory_order_acquire)) removeIfStillBound(file.path, file.device, file.inode);
    }
}

void removeAllThenDie(int signal) {
    removeAll();
    ::raise(signal);  // the handler was reset on entry: the signal ends the process once this returns
}

// Once: on exit, quick exit and the signals that end a process, unless someone else handles a signal already.
void removeAllOnEveryEnding() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::atexit(removeAll);
        std::at_quick_exit(removeAll);
        for (const int signal : {SIGABRT, SIGBUS, SIGFPE, SIGHUP, SIGILL, SIGINT, SIGQUIT, SIGSEGV, SIGTERM}) {
            struct sigaction current{};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction removing{};
            removing.sa_handler = removeAllThenDie;
            removing.sa_flags = SA_RESETHAND;
            sigemptyset(&removing.sa_mask);
            ::sigaction(signal, &removing, nullptr);
        }
    });
}

void keep(const std::string& path, const struct stat& made) {
    std::lock_guard lock(boundFilesMutex);
    for (BoundFile& file : boundFiles) {
        if (file.held.load(std::memory_order_relaxed)) continue;
        std::memcpy(file.path, path.c_str(), path.size() + 1);
        file.device = made.st_dev;
        file.inode = made.st_ino;
        file.held.store(true, std::memory_order_release);
        return;
    }
    removeIfStillBound(path.c_str(), made.st_dev, made.st_ino);
    throw std::runtime_error("this process listens on too many sockets already");
}

}  // namespace

void bindOwnerOnly(boost::asio::local::stream_protocol::acceptor& acceptor, const std::string& path) {
    removeAllOnEveryEnding();
    // Linux gives the socket file the mode of the unbound socket, so that the file is never open to others, not
    // even for a moment; no one can connect before listening starts in any case.
    if (::fchmod(acceptor.native_handle(), S_IRUSR | S_IWUSR) != 0)
        throw std::system_error(errno, std::generic_category(), "fchmod");
    acceptor.bind(boost::asio::local::stream_protocol::endpoint(path));
    struct stat made{};
    if (::fstatat(AT_FDCWD, path.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category(), "stat");
    if ((made.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        removeIfStillBound(path.c_str(), made.st_dev, made.st_ino);
        throw std::runtime_error("the socket file would be open to other users");
    }
    keep(path, made);
}

void remove(const std::string& path) {
    std::lock_guard lock(boundFilesMutex);
    for (BoundFile& file : boundFiles) {
        if (!file.held.load(std::memory_order_relaxed) || path != file.path) continue;
        file.held.store(false, std::memory_order_release);
        removeIfStillBound(file.path, file.device, file.inode);
        return;
    }
}

}  // namespace cef::transport::socket_files
