#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "BundleHost.h"
#include "MappedFiles.h"

namespace {

namespace ms = connector::message_service;

const std::string prefix = "/v2/clipboardservice/";

std::set<std::string> mappedSince(const std::set<std::string>& before) {
    std::set<std::string> added;
    std::ranges::set_difference(tessivar_test::mappedFiles(), before, std::inserter(added, added.end()));
    return added;
}

// A host that links nothing but the component framework and the message service, so that nothing of its own holds
// a library the plug-in brings in.
class BareHostUnloadTest : public tessivar_test::BundleHost {
protected:
    void SetUp() override {
        before = tessivar_test::mappedFiles();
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
