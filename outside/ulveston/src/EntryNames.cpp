/*
 * Provides three helpers used to extract archives: a scope that reads text as UTF-8 on one thread,
 * a reader that recovers the raw names from a zip's central directory, and a byte escaper for
 * error messages. zipEntryNames reads the file directly, not through the archive library. It finds
 * the end record in the file's tail, reads the directory it points to, and sorts the names by the
 * offset of their data.
 */
#include "EntryNames.h"

#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

namespace install::ulveston {
namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr size_t kEndOfDirectoryLength = 22;
constexpr size_t kDirectoryEntryLength = 46;
constexpr size_t kLongestComment = 0xFFFF;
// Only read when a name could not be, for the message: a directory this long is not worth reading.
constexpr std::uint64_t kLongestDirectory = std::uint64_t{16} << 20;

// Reads length bytes at the given offset, least significant first. For example, bytes 0x34 0x12
// give 0x1234.
std::uint32_t littleEndian(std::string_view bytes, size_t at, size_t length) {
    std::uint32_t value = 0;
    for (size_t i = length; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A short or failed read gives an empty string, which callers treat as unreadable.
std::string readAt(std::ifstream& in, std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(in.gcount()) != length) bytes.clear();
    return bytes;
}

// The last record that ends the directory, searched from the end since a comment may follow it.
std::optional<size_t> endOfDirectoryIn(std::string_view tail) {
    if (tail.size() < kEndOfDirectoryLength) return std::nullopt;
    // The scan starts at the last offset where a whole record fits. For a tail of 30 bytes, it
    // checks offsets 8 down to 0.
    for (size_t at = tail.size() - kEndOfDirectoryLength + 1; at-- > 0;) {
        if (littleEndian(tail, at, 4) == kEndOfDirectory) return at;
    }
    return std::nullopt;
}

}  // namespace

void withUtf8NamesOnThisThread(const std::function<void()>& body) {
    // This copies the thread's current locale, because newlocale takes over its base on success
    // and leaves it with the caller on failure.
    const locale_t current = duplocale(uselocale(nullptr));
    const locale_t utf8 = current == nullptr ? nullptr : newlocale(LC_CTYPE_MASK, "C.UTF-8", current);
    if (utf8 == nullptr) {
        // Only the copy is freed here: newlocale failed, so the copy was never handed over.
        if (current != nullptr) freelocale(current);
        body();
        return;
    }
    const locale_t previous = uselocale(utf8);
    // Freeing utf8 also releases the copy it was built on. The previous locale comes back before
    // the free, so the thread never uses a freed locale.
    const auto restore = [&] {
        uselocale(previous);
        freelocale(utf8);
    };
    try {
        body();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

std::vector<std::string> zipEntryNames(const std::string& archivePath) {
    // Opening at the end lets tellg give the file's size. If the open fails, the !in check catches
    // it.
    std::ifstream in(archivePath, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (!in || size < kEndOfDirectoryLength) return {};
    // The end record plus the longest possible comment that may follow it.
    const std::uint64_t tailLength = std::min<std::uint64_t>(size, kEndOfDirectoryLength + kLongestComment);
    const std::string tail = readAt(in, size - tailLength, tailLength);
    const auto end = endOfDirectoryIn(tail);
    if (!end) return {};
    // Bytes 12 and 16 of the end record hold the directory's length and its starting offset.
    const std::uint64_t directoryLength = littleEndian(tail, *end + 12, 4);
    const std::uint64_t directoryAt = littleEndian(tail, *end + 16, 4);
    if (directoryLength > kLongestDirectory || directoryAt + directoryLength > size) return {};
    const std::string directory = readAt(in, directoryAt, directoryLength);

    std::map<std::uint32_t, std::string> namesByDataOffset;
    // The loop stops at the first bad signature or truncated entry, and keeps the names read so
    // far.
    for (size_t at = 0; at + kDirectoryEntryLength <= directory.size();) {
        if (littleEndian(directory, at, 4) != kDirectoryEntry) break;
        // Bytes 28, 30 and 32 hold the name, extra-field and comment lengths. Bytes 42 to 45 hold
        // the offset of the entry's data.
        const size_t nameLength = littleEndian(directory, at + 28, 2);
        const size_t entryLength = kDirectoryEntryLength + nameLength + littleEndian(directory, at + 30, 2) +
                                   littleEndian(directory, at + 32, 2);
        if (at + entryLength > directory.size()) break;
        // When two entries share an offset, emplace keeps the first one.
        namesByDataOffset.emplace(littleEndian(directory, at + 42, 4),
                                  directory.substr(at + kDirectoryEntryLength, nameLength));
        at += entryLength;
    }
    std::vector<std::string> names;
    for (auto& [offset, name] : namesByDataOffset) names.push_back(std::move(name));
    return names;
}

// For example, a newline becomes \x0a and a backslash becomes \x5c.
std::string escapedBytes(std::string_view bytes) {
    std::string escaped;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            escaped += c;
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            escaped += code;
        }
    }
    return escaped;
}

}  // namespace install::ulveston
