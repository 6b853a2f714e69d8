/*
 * These are helpers for the usage-data tests. A fork-based runner gives each body a process where
 * the process-wide service has never started. Other helpers filter captured sa_ravo records, make
 * file growth fail through RLIMIT_FSIZE, create a per-process temporary folder, and build a named
 * service. The static initializer runs at load, before any test forks, so every child inherits the
 * logging channel setup and an unset application-name variable.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirrowent_test {
namespace {

// Before any logger reads its mask: severities 1 and 16 of "sa_ravo", records kept out of the test output.
const bool loggingConfigured = [] {
    setenv("LUMBRITH_LOG_CHANNELS", "sa_ravo=17", 1);
    foundation::log::testing::keep_records_out_of_output();
    unsetenv("ZQ_RAVO_APP_NAME");
    return true;
}();

}  // namespace

void inFreshProcess(const std::function<void()>& body) {
    ASSERT_TRUE(loggingConfigured);
    // Flushing before the fork keeps buffered output from being written twice, once by the parent
    // and once by the child.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            // Exceptions are turned into failures, so the child still reaches the exit below.
            body();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "uncaught exception: " << error.what();
        } catch (...) {
            ADD_FAILURE() << "uncaught exception";
        }
        std::fflush(nullptr);
        // std::exit keeps the child from returning into the gtest runner and running the remaining
        // tests itself. The parent learns the outcome only from this exit status.
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child; see above";
}

std::vector<std::string> ravoMessages(const foundation::log::testing::record_capture& capture,
                                      foundation::log::severity_t severity) {
    std::vector<std::string> messages;
    for (const auto& record : capture.records("sa_ravo")) {
        if (record.severity == severity) messages.push_back(record.message);
    }
    return messages;
}

bool logged(const foundation::log::testing::record_capture& capture, std::string_view message) {
    auto messages = ravoMessages(capture);
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

NoFileGrowth::NoFileGrowth() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is saved and later restored; the hard limit is never changed.
    previousLimit_ = limit.rlim_cur;
    // Past the limit a write fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // A soft limit of 0 makes any write that would grow a file fail.
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}

NoFileGrowth::~NoFileGrowth() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TempFolder::TempFolder() {
    // The pid and the counter together keep names apart across forked children and within one
    // process.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("mirrowent-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ignored);
}

// The conversion goes through u16string, the form the library's path is built from.
fl::filesystem::basic_path toPath(const std::filesystem::path& path) { return path.u16string(); }

ravo::RavoService namedService(const std::string& name) {
    ravo::RavoService service;
    service.setApplicationName(name);
    return service;
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace mirrowent_test
