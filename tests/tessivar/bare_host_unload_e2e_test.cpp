#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "BundleHost.h"

namespace {

namespace ms = connector::message_service;

const std::string prefix = "/v2/clipboardservice/";

// The files mapped into the process now.
std::set<std::string> mappedFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (auto path = line.find('/'); path != std::string::npos) files.insert(line.substr(path));
    }
    return files;
}

std::set<std::string> mappedSince(const std::set<std::string>& before) {
    std::set<std::string> added;
    std::ranges::set_difference(mappedFiles(), before, std::inserter(added, added.end()));
    return added;
}

// A host that links nothing but the component framework and the message service, so that nothing of its own holds
// a library the plug-in brings in.
class BareHostUnloadTest : public tessivar_test::BundleHost {
protected:
    void SetUp() override {
        before = mappedFiles();
        BundleHost::SetUp();
        listen(prefix + "responseRegisterClipboardChange");
        listen(prefix + "setClipboardDataResponse");
    }

    // Sets the clipboard, then subscribes to its changes, which starts the platform's event thread; returns the
    // channels of the replies. A change seen after an unload finds nothing left of the subscription.
    std::multiset<std::string> useTheClipboard() {
        host->publish(prefix + "setClipboardDataRequest",
                      ms::PayloadBuffer(std::string(
                          R"({"requestId": "s", "contents": [{"flavor": "text/plain", "content": "x"}]})")));
        host->publish(prefix + "reqRegisterClipboardChange", ms::PayloadBuffer(std::string(R"({"requestId": "c"})")));
        std::multiset<std::string> channels;
        for (int expected = 0; expected < 2; ++expected) {
            auto message = inbox.next();
            if (!message) break;
            channels.insert(message->channel);
        }
        return channels;
    }

    std::set<std::string> before;
};

TEST_F(BareHostUnloadTest, EachUnloadLeavesOnlyThePlatformClipboardOfTheProjectsLibraries) {
    std::set<std::string> leftByTheFirst;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle > 0) installBundle();
        EXPECT_EQ(useTheClipboard(), (std::multiset<std::string>{prefix + "setClipboardDataResponse",
                                                                 prefix + "responseRegisterClipboardChange"}));
        bundle->stop();
        bundle.reset();

        const std::set<std::string> left = mappedSince(before);
        std::set<std::string> ours;
        std::ranges::copy_if(left, std::inserter(ours, ours.end()),
                             [](const std::string& file) { return file.starts_with(PROJECT_BUILD_DIR "/"); });
        // It keeps the process's Qt application, if it made one, and is never unloaded.
        EXPECT_THAT(ours, testing::ElementsAre(testing::EndsWith("/libpelandry.so")));
        if (cycle == 0) leftByTheFirst = left;
        EXPECT_EQ(left, leftByTheFirst);
    }
}

}  // namespace
