/*
 * Opens a file for reading, appending or replacing, but only when the path is not a symbolic link,
 * names a regular file and belongs to the effective user. openPrivateFile opens non-blocking with
 * O_NOFOLLOW and checks the open descriptor with refusalOf. It then clears O_NONBLOCK, and on any
 * refusal it closes the descriptor and returns the reason as text. replacePrivateFile builds on it
 * to write a whole content, and writeWhole loops over partial writes.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// replace has no O_TRUNC, so an existing file is not emptied by open; truncation waits for
// refusalOf's checks.
int openFlags(PrivateFileUse use) {
    // Non-blocking until the file is known to be a regular one: opening a FIFO would otherwise wait.
    const int common = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    switch (use) {
        case PrivateFileUse::append:
            return common | O_WRONLY | O_CREAT | O_APPEND;
        case PrivateFileUse::replace:
            return common | O_WRONLY | O_CREAT;
        case PrivateFileUse::read:
            break;
    }
    return common | O_RDONLY;
}

// Returns an empty string when the descriptor may be used, otherwise a reason; every check runs on
// the open descriptor, so it judges the very file that was opened.
std::string refusalOf(int descriptor, PrivateFileUse use) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return "it is not a regular file";
    if (status.st_uid != ::geteuid()) return "it belongs to another user";
    if (use == PrivateFileUse::read) return {};
    // Emptied only now that it is known to be ours.
    if (::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) return std::strerror(errno);
    if (use == PrivateFileUse::replace && ::ftruncate(descriptor, 0) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

PrivateFile openPrivateFile(const std::string& path, PrivateFileUse use) {
    PrivateFile file;
    // The 0600 mode applies only when O_CREAT makes the file; for writing uses, refusalOf sets an
    // existing file to it too.
    const int descriptor = ::open(path.c_str(), openFlags(use), S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        file.error = errno;
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link.
        file.refusal = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return file;
    }
    file.refusal = refusalOf(descriptor, use);
    if (file.refusal.empty() &&
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        file.refusal = std::strerror(errno);
    }
    if (!file.refusal.empty()) {
        ::close(descriptor);
        return file;
    }
    file.descriptor = descriptor;
    return file;
}

std::string replacePrivateFile(const std::string& path, std::string_view content) {
    const PrivateFile file = openPrivateFile(path, PrivateFileUse::replace);
    if (file.descriptor < 0) return file.refusal;
    // When writeWhole fails with errno left at 0, EIO is reported so the result is never an empty
    // string.
    int error = writeWhole(file.descriptor, content) ? 0 : (errno != 0 ? errno : EIO);
    // A close error counts only when the write succeeded, so the first failure is the one
    // reported.
    if (::close(file.descriptor) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : std::string("it cannot be written: ") + std::strerror(error);
}

bool writeWhole(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure so the loop cannot spin forever; EINTR alone
        // retries.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace platform
