/*
 * These tests exercise install::ulveston::extract on zip and tar archives built in a scratch
 * folder beside the destination. They check written content, links kept inside the destination,
 * size limits, damaged input and UTF-8 names. expectNothingOutside checks that no entry wrote
 * anything beside the destination. expectNoLinkLeadsOut walks the result without following links.
 * Refusals are expected as ArchiveEntryOutsideDestinationException or runtime_error, and bad
 * arguments as invalid_argument.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "ArchiveBuilder.h"
#include "fl/i18n/conversion.h"
#include "install/ulveston/extract.h"

using harlowen_test::ArchiveEntry;
using harlowen_test::ArchiveFormat;
using harlowen_test::readFile;
using harlowen_test::ScratchFolder;
using Kind = harlowen_test::ArchiveEntry::Kind;
namespace fs = std::filesystem;

namespace {

// The path goes through its narrow string before conversion to the UTF-16 form that extract takes.
std::u16string u16(const fs::path& path) { return fl::i18n::to_ustring(path.string()); }

// The archive sits beside the destination, in a scratch folder that nothing else uses.
class Extraction : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(destination()); }
    fs::path destination() const { return scratch.path() / "dest"; }
    fs::path archive() const { return scratch.path() / "archive"; }
    // The archive is rewritten on each call, and extract gets no limit argument here.
    void extract(const std::vector<ArchiveEntry>& entries, ArchiveFormat format = ArchiveFormat::Zip) {
        harlowen_test::writeArchive(archive(), entries, format);
        install::ulveston::extract(u16(archive()), u16(destination()));
    }
    // Only the archive and the destination may be in the scratch folder.
    void expectNothingOutside() const {
        std::vector<std::string> names;
        // The listing is not recursive, so any file an entry wrote beside the destination shows up
        // as an extra name.
        for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"archive", "dest"}));
    }
    ScratchFolder scratch;
};

TEST_F(Extraction, WritesFilesFoldersAndInsideLinks) {
    for (auto format : {ArchiveFormat::Zip, ArchiveFormat::Tar}) {
        // Each format starts from an empty destination.
        fs::remove_all(destination());
        fs::create_directories(destination());
        extract({{"top.txt", "top"},
                 {"sub/", "", Kind::Folder},
                 {"sub/deep/file.txt", "deep"},
                 {"sub/link", "deep/file.txt", Kind::Symlink},
                 {"empty.txt", ""}},
                format);
        EXPECT_EQ(readFile(destination() / "top.txt"), "top");
        EXPECT_EQ(readFile(destination() / "sub/deep/file.txt"), "deep");
        EXPECT_EQ(fs::read_symlink(destination() / "sub/link"), "deep/file.txt");
        EXPECT_TRUE(fs::exists(destination() / "empty.txt"));
        expectNothingOutside();
    }
}

// Long enough to be written while the rest is decompressed, in blocks that do not divide it.
TEST_F(Extraction, LongFilesArriveWhole) {
    // 9 MiB plus 12345 is 9437184 + 12345 = 9449529 bytes. Being odd, that size is not a multiple
    // of any power-of-two block size.
    std::string content((std::size_t{9} << 20) + 12345, '\0');
    std::uint32_t state = 2463534242u;
    for (auto& byte : content) {
        // A 32-bit xorshift sequence (shifts 13, 17 and 5) fills the bytes so they vary instead of
        // repeating one value.
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<char>(state);
    }
    for (auto format : {ArchiveFormat::Zip, ArchiveFormat::Tar}) {
        fs::remove_all(destination());
        fs::create_directories(destination());
        extract({{"long.bin", content}, {"after.txt", "after"}}, format);
        // EXPECT_TRUE on == avoids printing both 9 MB strings if they differ.
        EXPECT_TRUE(readFile(destination() / "long.bin") == content);
        EXPECT_EQ(readFile(destination() / "after.txt"), "after");
    }
}

TEST_F(Extraction, ExtractingAgainReplacesWhatStandsThere) {
    extract({{"was-folder/", "", Kind::Folder}, {"was-file", "old"}, {"same.txt", "old"}});
    // Each name swaps kind between the two runs, so a folder must give way to a file and a file to
    // a folder.
    extract({{"was-folder", "now a file"}, {"was-file/", "", Kind::Folder}, {"same.txt", "new"}});
    EXPECT_EQ(readFile(destination() / "was-folder"), "now a file");
    EXPECT_TRUE(fs::is_directory(destination() / "was-file"));
    EXPECT_EQ(readFile(destination() / "same.txt"), "new");
    expectNothingOutside();
}

TEST_F(Extraction, RefusesEveryEntryThatWouldLeaveTheDestination) {
    // "inner parent" stays inside the destination, yet any such name is expected to be refused.
    // The link cases depend on resolving later entries: "link redirected by a later link" writes q
    // before d/y exists, and d/y -> .. then turns q's target into one outside. "links in a loop
    // out" makes a and b refer to each other.
    const std::vector<std::pair<std::string, std::vector<ArchiveEntry>>> cases{
        {"parent", {{"../escaped.txt", "x"}}},
        {"nested parent", {{"a/../../escaped.txt", "x"}}},
        {"inner parent", {{"a/../b.txt", "x"}}},
        {"absolute", {{(fs::path(fs::temp_directory_path()) / "harlowen-escaped.txt").string(), "x"}}},
        {"absolute link", {{"link", "/etc", Kind::Symlink}}},
        {"link upwards", {{"link", "../escaped", Kind::Symlink}}},
        {"deep link upwards", {{"a/b/link", "../../../escaped", Kind::Symlink}}},
        {"through a link",
         {{"sub/", "", Kind::Folder}, {"link", "sub", Kind::Symlink}, {"link/file.txt", "x"}}},
        {"link via link", {{"d/l", "..", Kind::Symlink}, {"l2", "d/l/..", Kind::Symlink}}},
        {"link named with /.", {{"sub/", "", Kind::Folder}, {"p/.", "../escaped", Kind::Symlink}}},
        {"link redirected by a later link",
         {{"q", "d/y/../escaped", Kind::Symlink}, {"d/y", "..", Kind::Symlink}}},
        {"links in a loop out", {{"a", "b/..", Kind::Symlink}, {"b", "a/x", Kind::Symlink}}},
        {"hard link upwards", {{"hard", "../archive", Kind::Hardlink}}},
        {"hard link absolute", {{"hard", "/etc/passwd", Kind::Hardlink}}},
    };
    for (const auto& [name, entries] : cases) {
        // Zip keeps no hard links, so every case also runs as a tar archive.
        for (auto format : {ArchiveFormat::Zip, ArchiveFormat::Tar}) {
            SCOPED_TRACE(name + (format == ArchiveFormat::Zip ? " (zip)" : " (tar)"));
            fs::remove_all(destination());
            fs::create_directories(destination());
            // Zip keeps no hard links, so the zip pass skips every case that starts with one.
            const bool zipHardlink = format == ArchiveFormat::Zip && entries[0].kind == Kind::Hardlink;
            if (zipHardlink) continue;
            EXPECT_THROW(extract(entries, format), install::ulveston::ArchiveEntryOutsideDestinationException);
            expectNothingOutside();
        }
        // The absolute-path case must not have created its file in the system temporary folder.
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "harlowen-escaped.txt"));
    }
}

// A walk that follows no link: every link found below the destination must resolve inside it.
void expectNoLinkLeadsOut(const fs::path& destination) {
    // The destination is made canonical so that relative compares resolved paths. An empty result,
    // or one that starts with "..", means the resolved path is not below the destination.
    const auto inside = fs::canonical(destination);
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
        if (!entry.is_symlink()) continue;
        const auto rest = fs::relative(fs::weakly_canonical(entry.path()), inside);
        EXPECT_FALSE(rest.empty() || *rest.begin() == "..") << entry.path() << " leads out";
    }
}

TEST_F(Extraction, NoLinkLeadingOutIsLeftWhateverTheOrderOfEntries) {
    // q's target passes through d/y, which only becomes a link to the parent later. h hard-links
    // q. The tar is refused, and afterwards no link may lead out and q must be absent.
    const std::vector<ArchiveEntry> entries{{"q", "d/y/../escaped", Kind::Symlink},
                                            {"h", "q", Kind::Hardlink},
                                            {"keep", "kept"},
                                            {"d/y", "..", Kind::Symlink}};
    EXPECT_ANY_THROW(extract(entries, ArchiveFormat::Tar));
    expectNoLinkLeadsOut(destination());
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination() / "q")));
    expectNothingOutside();
}

TEST_F(Extraction, LinksMayChainInsideInAnyOrder) {
    // top is written before its target exists, and via resolves through alias and an inner "..".
    // Both are accepted because they end inside.
    extract({{"top", "sub/inner/file.txt", Kind::Symlink},
             {"sub/inner/file.txt", "deep"},
             {"alias", "sub", Kind::Symlink},
             {"via", "alias/inner/../inner/file.txt", Kind::Symlink}});
    EXPECT_EQ(readFile(destination() / "top"), "deep");
    EXPECT_EQ(readFile(destination() / "via"), "deep");
    expectNoLinkLeadsOut(destination());
}

TEST_F(Extraction, LinksAlreadyInTheDestinationCountToo) {
    // A link that already stands in the destination leads out to the scratch folder. Entries that
    // go through it, as a link or as a file, are refused.
    fs::create_directory_symlink(scratch.path(), destination() / "out");
    for (const auto& entries : std::vector<std::vector<ArchiveEntry>>{{{"l", "out/escaped", Kind::Symlink}},
                                                                      {{"out/escaped.txt", "x"}}}) {
        EXPECT_THROW(extract(entries, ArchiveFormat::Tar),
                     install::ulveston::ArchiveEntryOutsideDestinationException);
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination() / "l")));
        expectNothingOutside();
    }
}

TEST_F(Extraction, HardLinksGoOnlyToFilesExtractedBefore) {
    extract({{"a.txt", "same"}, {"b.txt", "a.txt", Kind::Hardlink}}, ArchiveFormat::Tar);
    EXPECT_EQ(readFile(destination() / "b.txt"), "same");
    // A link count of 2 shows a real hard link rather than a copy.
    EXPECT_EQ(fs::hard_link_count(destination() / "a.txt"), 2u);
    // A hard link to a folder is refused with the same exception as one leading out.
    EXPECT_THROW(extract({{"sub/", "", Kind::Folder}, {"c", "sub", Kind::Hardlink}}, ArchiveFormat::Tar),
                 install::ulveston::ArchiveEntryOutsideDestinationException);
}

// 600 links each carry a target of 2000 "x/" parts, which is 4000 characters. Extraction must stop
// with a refusal, and an empty destination shows nothing was written first.
TEST_F(Extraction, CheckingLinksHasABound) {
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "x/";
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 600; ++i) entries.push_back({"link" + std::to_string(i), deep, Kind::Symlink});
    EXPECT_THROW(extract(entries, ArchiveFormat::Tar),
                 install::ulveston::ArchiveEntryOutsideDestinationException);
    EXPECT_TRUE(fs::is_empty(destination()));
}

TEST_F(Extraction, ADeclaredLengthCountsAgainstTheLimit) {
    // The entry holds "tiny" but declares 5000 bytes, above the 4096 limit. The file may exist but
    // may not grow past the limit.
    std::ofstream(archive(), std::ios::binary) << harlowen_test::zipDeclaringLength("big.txt", "tiny", 5000);
    EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(destination()), 4096), std::runtime_error);
    const auto big = destination() / "big.txt";
    EXPECT_FALSE(fs::exists(big) && fs::file_size(big) > 4096) << "the declared length was written";
    expectNothingOutside();
}

TEST_F(Extraction, LengthsOfAllFilesAddUp) {
    // Each file stays under 1000, but 700 + 700 = 1400 exceeds it.
    harlowen_test::writeArchive(archive(),
                                {{"a.txt", std::string(700, 'a')}, {"b.txt", std::string(700, 'b')}});
    EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(destination()), 1000), std::runtime_error);
}

TEST_F(Extraction, FoldersStayUsableWhateverTheirStoredPermissions) {
    // Stored modes of 0 on the folder and 0200 on the file would block the read and the removal
    // below.
    extract({{"locked/", "", Kind::Folder, 0}, {"locked/file.txt", "x", Kind::File, 0200}},
            ArchiveFormat::Tar);
    EXPECT_EQ(readFile(destination() / "locked/file.txt"), "x");
    EXPECT_NO_THROW(fs::remove_all(destination()));
}

TEST_F(Extraction, DamagedArchivesAreRuntimeErrorsNotArgumentErrors) {
    // The damage comes in three forms: the first half of a valid archive, 512 repeated bytes, and
    // no bytes at all.
    const std::string good = harlowen_test::archiveBytes({{"a.txt", std::string(4000, 'a')}, {"b.txt", "b"}});
    const std::vector<std::pair<std::string, std::string>> damaged{
        {"truncated", good.substr(0, good.size() / 2)},
        {"garbage", std::string(512, '\x5a')},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        std::ofstream(archive(), std::ios::binary) << bytes;
        // invalid_argument is a logic_error, not a runtime_error, so these branches tell the two
        // kinds apart. Any other exception escapes and fails the test.
        try {
            install::ulveston::extract(u16(archive()), u16(destination()));
            FAIL() << "no exception";
        } catch (const std::invalid_argument&) {
            FAIL() << "reported as an argument error";
        } catch (const std::runtime_error&) {
        }
        expectNothingOutside();
    }
}

TEST_F(Extraction, StopsWhenTheArchiveExpandsBeyondTheLimit) {
    harlowen_test::writeArchive(archive(), {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}});
    // 600 + 600 = 1200, so a limit of 1200 passes and 1199 does not. A limit equal to the total is
    // allowed.
    EXPECT_NO_THROW(install::ulveston::extract(u16(archive()), u16(destination()), 1200));
    EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(destination()), 1199), std::runtime_error);
    expectNothingOutside();
}

// The process's locale for the life of the object: a test's main runs in the "C" locale.
class ProcessLocale {
public:
    // The previous name is copied into a string, because later setlocale calls may overwrite the
    // returned text.
    explicit ProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, name) == nullptr)
            throw std::runtime_error(std::string("no locale ") + name);
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

private:
    std::string previous_;
};

// Zip writers mark UTF-8 names with a flag; the same bytes unflagged are taken as they are.
TEST_F(Extraction, Utf8NamesAreReadTheSameWhateverTheLocale) {
    const std::string name = "ünïcødé-ß";
    const std::string file = name + "/" + name + ".txt";
    const std::string archive = harlowen_test::archiveBytes(
        {{name + "/", "", Kind::Folder}, {file, "u"}, {"lïnk", file, Kind::Symlink}});
    // Every pairing of locale and UTF-8 flag must give the same names, four runs in all.
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const bool flagged : {true, false}) {
            SCOPED_TRACE(std::string(locale) + (flagged ? " flagged" : " unflagged"));
            const ProcessLocale inForce(locale);
            fs::remove_all(destination());
            fs::create_directories(destination());
            std::ofstream(this->archive(), std::ios::binary)
                << (flagged ? harlowen_test::flagNamesAsUtf8(archive) : archive);
            install::ulveston::extract(u16(this->archive()), u16(destination()));
            EXPECT_EQ(readFile(destination() / file), "u");
            EXPECT_EQ(fs::read_symlink(destination() / "lïnk"), file);
            // extract must leave the process locale as it found it.
            EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), locale);
        }
    }
}

TEST_F(Extraction, Utf8NamesMayNotLeaveTheDestinationEither) {
    // Names flagged as UTF-8 go through the same outside-destination checks: a parent, a link up,
    // and a file through a link to a folder.
    const std::vector<std::vector<ArchiveEntry>> hostile{
        {{"../ünï.txt", "x"}},
        {{"lïnk", "../ünï", Kind::Symlink}},
        {{"dïr/", "", Kind::Folder}, {"lïnk", "dïr", Kind::Symlink}, {"lïnk/f.txt", "x"}},
    };
    for (const auto& entries : hostile) {
        std::ofstream(archive(), std::ios::binary)
            << harlowen_test::flagNamesAsUtf8(harlowen_test::archiveBytes(entries));
        EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(destination())),
                     install::ulveston::ArchiveEntryOutsideDestinationException);
        expectNothingOutside();
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination() / "lïnk")));
    }
}

// Marked as UTF-8 (a zip's flag, a tar's default), a name or link target that is not is refused with its
// bytes shown. Unmarked, the same bytes are taken as they are, as the archive gives no character set for
// them.
TEST_F(Extraction, TextsMarkedAsUtf8ThatAreNotAreRefusedWithTheirBytes) {
    using harlowen_test::archiveBytes;
    const std::vector<ArchiveEntry> badName{{"ok.txt", "x"}, {"bad-\xff\xe9.txt", "x"}};
    const std::vector<ArchiveEntry> badTarget{{"ok.txt", "x"}, {"lïnk", "t-\xfe", Kind::Symlink}};
    // The refusal shows the unreadable bytes as \x escapes in the message.
    const std::string nameRefused =
        "archive entry bad-\\xff\\xe9.txt refused: its name cannot be read as UTF-8";
    // There are three cases: a zip flagged as UTF-8, and two tar archives that unmarkBinaryNames
    // leaves under the tar default of UTF-8, one with a bad name and one with a bad link target.
    const std::vector<std::pair<std::string, std::string>> cases{
        {harlowen_test::flagNamesAsUtf8(archiveBytes(badName)), nameRefused},
        {harlowen_test::unmarkBinaryNames(archiveBytes(badName, ArchiveFormat::Tar)), nameRefused},
        {harlowen_test::unmarkBinaryNames(archiveBytes(badTarget, ArchiveFormat::Tar)),
         "archive entry lïnk refused: its link target t-\\xfe cannot be read as UTF-8"},
    };
    for (const auto& [archive, refusal] : cases) {
        SCOPED_TRACE(refusal);
        std::ofstream(this->archive(), std::ios::binary) << archive;
        try {
            install::ulveston::extract(u16(this->archive()), u16(destination()));
            FAIL() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), refusal.c_str());
        }
        // Neither refused entry may be left, whether file or link.
        EXPECT_FALSE(fs::exists(destination() / "bad-\xff\xe9.txt"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination() / "lïnk")));
    }

    // Written without the flag, the same zip names are taken as raw bytes and extracted.
    harlowen_test::writeArchive(archive(), badName);
    install::ulveston::extract(u16(archive()), u16(destination()));
    EXPECT_EQ(readFile(destination() / "bad-\xff\xe9.txt"), "x");
}

TEST_F(Extraction, MissingArchiveOrDestinationAreArgumentErrors) {
    // The archive has not been written yet, so the first call names a missing file. The next calls
    // use a missing destination and then an empty archive path.
    EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(destination())), std::invalid_argument);
    harlowen_test::writeArchive(archive(), {{"a.txt", "a"}});
    EXPECT_THROW(install::ulveston::extract(u16(archive()), u16(scratch.path() / "missing")), std::invalid_argument);
    EXPECT_THROW(install::ulveston::extract(u"", u16(destination())), std::invalid_argument);
}

}  // namespace
