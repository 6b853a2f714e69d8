// Files of this user's alone: made 0600 whatever the umask, never through a link, never another user's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/private_file.h"

namespace fs = std::filesystem;
using platform::openPrivateFile;
using platform::PrivateFileUse;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// lstat reports a link's own mode instead of its target's. The mask keeps the permission, setuid,
// setgid and sticky bits.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

class PrivateFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("private-file-" + std::to_string(::getpid()));
        fs::create_directory(folder);
        // Under umask 022 a plain creation would give 0644, so seeing 0600 shows the mode is set
        // explicitly.
        previousMask = ::umask(022);
    }
    void TearDown() override {
        ::umask(previousMask);
        fs::remove_all(folder);
    }

    // Writes the text through a private file of the use given, or returns the refusal.
    std::string write(const fs::path& path, PrivateFileUse use, const std::string& text) {
        const auto file = openPrivateFile(path, use);
        // A negative descriptor means the open was refused. An empty return means the text was
        // written.
        if (file.descriptor < 0) return file.refusal;
        EXPECT_TRUE(platform::writeWhole(file.descriptor, text));
        ::close(file.descriptor);
        return {};
    }

    fs::path folder;
    mode_t previousMask = 0;
};

TEST_F(PrivateFile, IsMadeAndKeptForTheUserAlone) {
    const fs::path path = folder / "log";
    EXPECT_EQ(write(path, PrivateFileUse::append, "one\n"), "");
    EXPECT_EQ(modeOf(path), 0600u);
    // One made readable by others before is closed to them again.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(write(path, PrivateFileUse::append, "two\n"), "");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(readFile(path), "one\ntwo\n");
    // Replace truncates, so only the new text remains.
    EXPECT_EQ(write(path, PrivateFileUse::replace, "3\n"), "");
    EXPECT_EQ(readFile(path), "3\n");
}

TEST_F(PrivateFile, LinksFoldersFifosAndOtherUsersFilesAreRefusedUnchanged) {
    const fs::path target = folder / "target";
    std::ofstream(target) << "kept\n";
    fs::create_symlink(target, folder / "link");
    fs::create_directory(folder / "folder");
    // Opening a FIFO for reading would normally block until a writer appears, so this case checks
    // that the refusal comes back at once.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const auto use : {PrivateFileUse::append, PrivateFileUse::replace, PrivateFileUse::read}) {
        EXPECT_EQ(openPrivateFile(folder / "link", use).refusal, "it is a link");
        EXPECT_NE(openPrivateFile(folder / "folder", use).refusal, "");
        EXPECT_NE(openPrivateFile(folder / "fifo", use).refusal, "")
            << "refused, without waiting for a reader";
    }
    // A missing file is reported through error, with the errno value, rather than as a refusal.
    EXPECT_EQ(openPrivateFile(folder / "missing", PrivateFileUse::read).error, ENOENT);
    EXPECT_EQ(readFile(target), "kept\n");

    // Skipping here still keeps the results of the checks above.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path others = folder / "others";
    std::ofstream(others) << "theirs\n";
    ::chmod(others.c_str(), 0666);
    // chmod 0666 comes first, so the mode check afterwards shows the refused opens did not touch
    // the file's permissions.
    ASSERT_EQ(::chown(others.c_str(), 64999, 64999), 0);
    for (const auto use : {PrivateFileUse::append, PrivateFileUse::replace, PrivateFileUse::read}) {
        EXPECT_EQ(openPrivateFile(others, use).refusal, "it belongs to another user");
    }
    EXPECT_EQ(readFile(others), "theirs\n");
    EXPECT_EQ(modeOf(others), 0666u);
}

}  // namespace
