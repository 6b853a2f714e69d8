// Records of two libraries in one process, each library with its own copy of the logging library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "EditorServices/Pastrel.h"
#include "usage_data/RavoLogging.h"

namespace {

std::filesystem::path privateLogFile() {
    std::string folder = (std::filesystem::temp_directory_path() / "lumbrith-copies-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return {};
    return std::filesystem::path(folder) / "records.log";
}

bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

int linesHolding(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

TEST(LoggingLibraryCopies, EachRecordIsWrittenOnce) {
    const auto file = privateLogFile();
    ASSERT_FALSE(file.empty());
    // Read by each library's first logger, made below.
    ::setenv("LUMBRITH_LOG_FILE", file.c_str(), 1);
    ::setenv("LUMBRITH_LOG_CHANNELS", "editor_services::Pastrel=4,sa_ravo=1", 1);

    EditorServices::Pastrel().convertMessageToJson(connector::message_service::JsonMessage("not json"));
    ravo::flush();

    EXPECT_EQ(linesHolding(file, "JSON Parse Error"), 1);
    EXPECT_EQ(linesHolding(file, "Standalone flush is called."), 1);
    std::filesystem::remove_all(file.parent_path());
}

TEST(LoggingLibraryCopies, AnUnloadedCopyGivesBackItsFileAndLeavesTheOthersTheirTimeAndThread) {
    const auto file = privateLogFile();
    ASSERT_FALSE(file.empty());
    ::setenv("LUMBRITH_LOG_FILE", file.c_str(), 1);
    ::setenv("LUMBRITH_LOG_CHANNELS", "sa_ravo=1", 1);

    // The adapters' library makes its logger as it loads, before any other copy has made one; the usage-data
    // library's copy logs while it is there and after it has gone.
    void* adapters = ::dlopen(HARLOWEN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(adapters, nullptr) << ::dlerror();
    ravo::flush();
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto openWithAdapters = openFiles();
    ASSERT_EQ(::dlclose(adapters), 0);
    ASSERT_FALSE(mapped("libHarlowen.so"));
    EXPECT_EQ(openFiles(), openWithAdapters - 1) << "the unloaded copy gives its log file back";
    ravo::flush();

    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line) && std::getline(in, line));
    EXPECT_NE(line.find("Standalone flush is called."), std::string::npos);
    EXPECT_TRUE(!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) << line;
    EXPECT_NE(line.find("] <sa_ravo>"), std::string::npos) << line;
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
