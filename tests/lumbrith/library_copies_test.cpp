// Records of two libraries in one process, each library with its own copy of the logging library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "EditorServices/Pastrel.h"
#include "usage_data/RavoLogging.h"

namespace {

int linesHolding(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

TEST(LoggingLibraryCopies, EachRecordIsWrittenOnce) {
    std::string folder = (std::filesystem::temp_directory_path() / "lumbrith-copies-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const auto file = std::filesystem::path(folder) / "records.log";
    // Read by each library's first logger, made below.
    ::setenv("LUMBRITH_LOG_FILE", file.c_str(), 1);
    ::setenv("LUMBRITH_LOG_CHANNELS", "editor_services::Pastrel=4,sa_ravo=1", 1);

    EditorServices::Pastrel().convertMessageToJson(connector::message_service::JsonMessage("not json"));
    ravo::flush();

    EXPECT_EQ(linesHolding(file, "JSON Parse Error"), 1);
    EXPECT_EQ(linesHolding(file, "Standalone flush is called."), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
