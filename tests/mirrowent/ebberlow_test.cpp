// The usage-data logging library on its own: item lines, sessions and write failures.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ravo/LoggingService.h"
#include "ravo/OptInService.h"
#include "ravo/SharedLoggingService.h"
#include "test_support.h"

namespace {

using namespace mirrowent_test;
using namespace std::chrono_literals;

// Starts the process-wide service with items persisted at file, then opts in so that logData
// reaches the file.
ravo::LoggingService& startOptedIn(const std::filesystem::path& file) {
    ravo::LoggingServiceOptions options;
    options.persistencePath = toPath(file);
    ravo::LoggingService::start(options, {"Atlas", "1"}, false);
    auto& service = ravo::LoggingService::getService();
    service.setOptIn(true);
    return service;
}

TEST(Ebberlow, EveryValueKindBecomesJson) {
    inFreshProcess([] {
        TempFolder folder;
        auto& service = startOptedIn(folder.path() / "items.jsonl");
        ravo::RavoData data{{
            {"text", std::string("caf\xc3\xa9 \xff")},
            {"small", std::uint32_t{7}},
            {"big", std::int64_t{-9000000000}},
            {"ratio", 0.5},
            {"flag", true},
            {"words", std::vector<std::string>{"a"}},
            {"numbers", std::vector<std::int64_t>{1, -2}},
            {"ratios", std::vector<double>{0.25}},
            {"flags", std::vector<bool>{true, false}},
            {"nothing", ravo::NullValue{}},
        }};
        // The time point 1234 ms after the epoch comes out as "time": 1234, so item times are in
        // milliseconds.
        ravo::RavoOption option{std::chrono::system_clock::time_point(1234ms)};
        EXPECT_EQ(service.logData({"kinds", "2"}, data, option).status, ravo::STS_RAVO_SUCCESS);
        // Stopping the service before reading leaves exactly one line, from the one logData call.
        service.stop(0s);

        auto lines = readLines(folder.path() / "items.jsonl");
        ASSERT_EQ(lines.size(), 1u);
        auto item = nlohmann::json::parse(lines[0]);
        EXPECT_EQ(item["time"], 1234);
        // Bytes that are not UTF-8 become U+FFFD.
        auto expected = nlohmann::json::parse(R"({"text": "café )" "\xef\xbf\xbd" R"(", "small": 7,
            "big": -9000000000, "ratio": 0.5, "flag": true, "words": ["a"], "numbers": [1, -2],
            "ratios": [0.25], "flags": [true, false], "nothing": null})");
        // Sixty-four-bit numbers keep their sign and size, vectors become arrays, and NullValue
        // becomes null.
        EXPECT_EQ(item["data"], expected);
    });
}

TEST(Ebberlow, SessionsAnnounceThemselvesOnceAndTagTheItems) {
    inFreshProcess([] {
        TempFolder folder;
        auto& service = startOptedIn(folder.path() / "items.jsonl");
        auto shared = ravo::SharedLoggingService::getSharedService();
        ASSERT_TRUE(shared);
        // An empty key asks for a new session, and passing the returned key back returns it
        // instead of starting another.
        std::string key = shared->startSession({"Atlas", "1"}, {"", "api", true});
        EXPECT_EQ(shared->startSession({"Atlas", "1"}, {key, "api", true}), key);
        service.logData({"click", "1"}, {}, {});
        shared->endSession(key);
        // The second endSession adds nothing. The three lines are the start announcement with
        // sessionKey in its data, the click tagged with session, and one session.end.
        shared->endSession(key);
        service.stop(0s);
        // Once the service is stopped, starting a session throws std::logic_error.
        EXPECT_THROW(shared->startSession({"Atlas", "1"}, {}), std::logic_error);

        auto lines = readLines(folder.path() / "items.jsonl");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(nlohmann::json::parse(lines[0])["data"]["sessionKey"], key);
        EXPECT_EQ(nlohmann::json::parse(lines[1])["session"], key);
        EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "session.end");
    });
}

TEST(Ebberlow, LostItemsAreReportedOnce) {
    inFreshProcess([] {
        TempFolder folder;
        auto& service = startOptedIn(folder.path() / "items.jsonl");
        {
            // Writes fail only while full is in scope, and each call reports STS_RAVO_WRITE_FAILED
            // immediately.
            NoFileGrowth full;
            EXPECT_EQ(service.logData({"click", "1"}, {}, {}).status, ravo::STS_RAVO_WRITE_FAILED);
            EXPECT_EQ(service.logData({"click", "1"}, {}, {}).status, ravo::STS_RAVO_WRITE_FAILED);
        }
        // flush reports both lost items in one runtime_error naming the data path. Because stop
        // afterwards does not throw, the loss is reported once.
        try {
            service.flush(0);
            ADD_FAILURE() << "flush reported nothing";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "2 usage-data items could not be written to " +
                                                     (folder.path() / "items.jsonl").string());
        }
        EXPECT_NO_THROW(service.stop(0s));
    });
}

// lstat reports on a link itself rather than on its target, and 07777 keeps the permission,
// setuid, setgid and sticky bits.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(Ebberlow, DataAndOptInFilesAreTheUsersAlone) {
    inFreshProcess([] {
        ::umask(022);
        TempFolder folder;
        const auto data = folder.path() / "made" / "items.jsonl";
        auto& service = startOptedIn(data);
        ravo::OptInService::start();
        service.setOptIn(true);
        service.logData({"click", "1"}, {}, {});
        service.stop(0s);
        EXPECT_EQ(modeOf(folder.path() / "made"), 0700u);
        EXPECT_EQ(modeOf(data), 0600u);
        EXPECT_EQ(modeOf(folder.path() / "made" / "items.jsonl.optin"), 0600u);
    });
}

// A neighbour's link at the data path, or at the opt-in path, would have the items or the choice written
// through it, or a choice of theirs read.
TEST(Ebberlow, LinksAtTheDataOrOptInPathAreRefused) {
    // The target holds "1\n" throughout, and the last check shows nothing was written through
    // either link.
    inFreshProcess([] {
        TempFolder folder;
        const auto target = folder.path() / "target";
        std::ofstream(target) << "1\n";
        std::filesystem::create_symlink(target, folder.path() / "items.jsonl");
        ravo::LoggingServiceOptions options;
        options.persistencePath = toPath(folder.path() / "items.jsonl");
        try {
            ravo::LoggingService::start(options, {"Atlas", "1"}, false);
            ADD_FAILURE() << "started on a link";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("it is a link"), std::string::npos) << error.what();
        }

        // remove deletes the link, not its target.
        std::filesystem::remove(folder.path() / "items.jsonl");
        auto& service = startOptedIn(folder.path() / "items.jsonl");
        ravo::OptInService::start();
        std::filesystem::create_symlink(target, folder.path() / "items.jsonl.optin");
        // When the opt-in path is a link, setOptIn(false) throws instead of writing through it.
        EXPECT_THROW(service.setOptIn(false), std::runtime_error) << "a choice written through a link";
        service.stop(0s);
        startOptedIn(folder.path() / "items.jsonl");
        // With the link still in place, OptInService::start on a restarted service throws instead
        // of reading a choice from it.
        EXPECT_THROW(ravo::OptInService::start(), std::runtime_error) << "a choice read through a link";
        service.stop(0s);
        EXPECT_EQ(readLines(target), std::vector<std::string>{"1"});
    });
}

}  // namespace
