#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class PrivateFileUse {
    append,   // write at the end, creating the file when missing
    replace,  // write from the start, creating the file when missing and dropping what it held
    read,     // read an existing file
};

// An open file of this user's alone, or why there is none.
struct PrivateFile {
    int descriptor = -1;  // owned by the caller; -1 when refused
    std::string refusal;  // why it was refused: "it is a link", "it is not a regular file", ...
    int error = 0;        // the system's error number when the system refused it, 0 otherwise
};

// Opens a file without following a link at its path (O_NOFOLLOW | O_CLOEXEC) and refuses one that is not a
// regular file or belongs to another user. A file opened for writing is left with mode 0600 whatever the
// umask.
PrivateFile openPrivateFile(const std::string& path, PrivateFileUse use);

// Replaces what the file at path holds with content, the file opened as openPrivateFile opens it; why it could
// not, or nothing when it did.
std::string replacePrivateFile(const std::string& path, std::string_view content);

// Writes all the bytes, going on after a partial write or an interruption; false when the system takes no
// more.
bool writeWhole(int descriptor, std::string_view bytes);

}  // namespace platform
