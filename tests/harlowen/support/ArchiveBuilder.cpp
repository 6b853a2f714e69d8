/*
 * Builds test inputs: zip and tar archives written through libarchive from ArchiveEntry lists, and
 * zips and tars assembled or patched byte by byte into shapes that ordinary writers do not
 * produce. It also builds JSON texts and a temporary folder. writeArchive opens a writer set up by
 * newWriter and hands each entry to writeEntries, and archiveBytes runs the same path inside a
 * ScratchFolder and reads the file back. The zip helpers read and write fields at fixed offsets of
 * the zip format through the little-endian helpers.
 */
#include "ArchiveBuilder.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "fl/i18n/conversion.h"

namespace harlowen_test {
namespace {

// Each entry object is freed by its unique_ptr even when a header write throws. Only files get a
// size and data, and a hard link is a regular entry naming its target, with no data.
void writeEntries(archive* writer, const std::vector<ArchiveEntry>& entries) {
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        switch (item.kind) {
            case ArchiveEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
                break;
            case ArchiveEntry::Kind::Folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case ArchiveEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), item.content.c_str());
                break;
            case ArchiveEntry::Kind::Hardlink:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.content.c_str());
                break;
            case ArchiveEntry::Kind::Fifo:
                archive_entry_set_filetype(entry.get(), AE_IFIFO);
                break;
        }
        const unsigned defaultPermissions = item.kind == ArchiveEntry::Kind::Folder ? 0755 : 0644;
        archive_entry_set_perm(entry.get(), item.permissions != 0 ? item.permissions : defaultPermissions);
        // A failed header throws with the entry's path and libarchive's error text, and later
        // entries are not written.
        if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) {
            throw std::runtime_error(std::string("cannot add ") + item.path + ": " + archive_error_string(writer));
        }
        // Empty files skip the data call, since their header already declares size 0.
        if (item.kind == ArchiveEntry::Kind::File && !item.content.empty()) {
            archive_write_data(writer, item.content.data(), item.content.size());
        }
    }
}

std::unique_ptr<archive, decltype(&archive_write_free)> newWriter(ArchiveFormat format) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    if (format == ArchiveFormat::Zip) {
        archive_write_set_format_zip(writer.get());
    } else {
        archive_write_set_format_pax_restricted(writer.get());
        // Names go in as the bytes they are, UTF-8 or not.
        archive_write_set_format_option(writer.get(), "pax", "hdrcharset", "BINARY");
    }
    return writer;
}

// Computes the bitwise CRC-32 used by zip: the register starts at all ones, uses the reflected
// polynomial 0xEDB88320, and is inverted at the end.
std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0u - (crc & 1u) is 0xFFFFFFFF when the low bit is 1 and 0 otherwise, so the polynomial
        // is XORed in only after a 1 bit is shifted out.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the lowest bytes, least significant first: 0x04034b50 with 4 gives 0x50 0x4B 0x03 0x04.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Builds the value from the highest-addressed byte down, so 0x34 0x12 reads as 0x1234. at() throws
// std::out_of_range when a field runs past the end.
std::uint32_t getLittleEndian(const std::string& in, size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in.at(at + i));
    return value;
}

}  // namespace

std::string flagNamesAsUtf8(std::string zip) {
    constexpr char kUtf8NamesBit = 0x08;  // bit 11 of the general purpose flags
    // The last "PK\x05\x06" is taken as the end record, whose offset 10 holds the entry count and
    // offset 16 the central directory's start.
    const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) throw std::runtime_error("not a zip");
    size_t central = getLittleEndian(zip, end + 16, 4);
    for (std::uint32_t entries = getLittleEndian(zip, end + 10, 2); entries > 0; --entries) {
        // The flags field starts at offset 8 of a central header and offset 6 of a local one, so
        // bit 11 is 0x08 in their second byte. Central offset 42 holds the local header's
        // position.
        zip.at(central + 9) |= kUtf8NamesBit;
        zip.at(getLittleEndian(zip, central + 42, 4) + 7) |= kUtf8NamesBit;
        // A central header is 46 fixed bytes plus a name, an extra field and a comment, whose
        // lengths sit at offsets 28, 30 and 32.
        central += 46 + getLittleEndian(zip, central + 28, 2) + getLittleEndian(zip, central + 30, 2) +
                   getLittleEndian(zip, central + 32, 2);
    }
    return zip;
}

std::string unmarkBinaryNames(std::string tar) {
    // The same length, so that each record keeps its length: "comment=xx=BINARY" is a comment.
    const std::string mark = "hdrcharset";
    // Every occurrence in the whole archive is replaced, file data included. After a replace, the
    // search resumes where it was, which no longer matches.
    for (size_t at = tar.find(mark); at != std::string::npos; at = tar.find(mark, at))
        tar.replace(at, mark.size(), "comment=xx");
    return tar;
}

std::string zipDeclaringLength(const std::string& name, const std::string& content,
                               std::uint32_t declaredLength) {
    // The compressed-size field holds the real size, so the data and the central directory stay
    // findable. Only the uncompressed-size field carries declaredLength, which for a stored entry
    // should equal the compressed size.
    const auto size = static_cast<std::uint32_t>(content.size());
    const auto nameLength = static_cast<std::uint32_t>(name.size());
    // Version 2.0, no flags, stored, a valid DOS date, CRC, stored size, claimed length.
    auto common = [&](std::string& out) {
        putLittleEndian(out, 20, 2);
        putLittleEndian(out, 0, 2);
        putLittleEndian(out, 0, 2);
        putLittleEndian(out, 0, 2);
        putLittleEndian(out, 0x21, 2);
        putLittleEndian(out, crc32(content), 4);
        putLittleEndian(out, size, 4);
        putLittleEndian(out, declaredLength, 4);
        putLittleEndian(out, nameLength, 2);
        putLittleEndian(out, 0, 2);
    };
    std::string zip;
    putLittleEndian(zip, 0x04034b50, 4);
    common(zip);
    zip += name + content;
    const auto centralAt = static_cast<std::uint32_t>(zip.size());
    // The central header adds "version made by" 20 before the common fields. Its local header
    // offset is 0 because the local header opens the file.
    putLittleEndian(zip, 0x02014b50, 4);
    putLittleEndian(zip, 20, 2);
    common(zip);
    putLittleEndian(zip, 0, 2);  // comment length
    putLittleEndian(zip, 0, 2);  // disk
    putLittleEndian(zip, 0, 2);  // internal attributes
    putLittleEndian(zip, 0, 4);  // external attributes
    putLittleEndian(zip, 0, 4);  // local header offset
    zip += name;
    // A one-byte name gives centralSize 47: 46 fixed bytes plus the name.
    const auto centralSize = static_cast<std::uint32_t>(zip.size()) - centralAt;
    putLittleEndian(zip, 0x06054b50, 4);
    // Four zero bytes cover both disk-number fields, followed by one entry on this disk and one
    // entry in total.
    putLittleEndian(zip, 0, 4);  // disks
    putLittleEndian(zip, 1, 2);
    putLittleEndian(zip, 1, 2);
    putLittleEndian(zip, centralSize, 4);
    putLittleEndian(zip, centralAt, 4);
    putLittleEndian(zip, 0, 2);
    return zip;
}

void writeArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& entries, ArchiveFormat format) {
    auto writer = newWriter(format);
    if (archive_write_open_filename(writer.get(), file.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot write " + file.string());
    }
    writeEntries(writer.get(), entries);
    archive_write_close(writer.get());
}

// readFile runs before scratch is destroyed, so the bytes are copied out before the folder is
// removed.
std::string archiveBytes(const std::vector<ArchiveEntry>& entries, ArchiveFormat format) {
    ScratchFolder scratch;
    const auto file = scratch.path() / "archive";
    writeArchive(file, entries, format);
    return readFile(file);
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a single component with key name + "-core" and archive name + "_core.zip", reusing the
// product's platforms.
std::string productJson(const std::string& name, const std::vector<std::string>& platforms) {
    return nlohmann::json{
        {"name", name},
        {"platforms", platforms},
        {"components", {{{"key", name + "-core"}, {"name", name + "_core"}, {"archive", name + "_core.zip"},
                         {"platforms", platforms}}}},
    }.dump();
}

std::string installDataJson(const std::string& urlBase, bool signURLs) {
    return nlohmann::json{
        {"urlBase", urlBase},
        {"urlSigning", {{"signed", signURLs}, {"tokenType", 0}, {"window", 600}}},
        {"languageCodes", {"en_US", "ja_JP"}},
        {"defaultUpdate", 7},
    }
        .dump();
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlowen-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
}

std::u16string ScratchFolder::u16() const { return fl::i18n::to_ustring(path_.string()); }

void ScratchFolder::write(const std::string& relative, const std::string& content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the content is flushed when
    // write returns.
    std::ofstream(file, std::ios::binary) << content;
}

}  // namespace harlowen_test
