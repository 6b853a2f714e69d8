/*
 * These tests check that unloading a plug-in that subscribed to clipboard changes leaves nothing
 * behind that a later change could call. The host shares the platform clipboard with the plug-in,
 * subscribes, waits for the reply, then stops and unloads the bundle. Only then does it make a
 * foreign clipboard change and read the clipboard back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BundleHost.h"
#include "MappedFiles.h"
#include "pf/clipboard/clipboard.h"
#include "pf/clipboard/testing.h"

namespace {

namespace ms = connector::message_service;

const std::string prefix = "/v2/clipboardservice/";

// A host that shares the platform clipboard with the plug-in, but not the platform event library, which goes with
// the plug-in.
class SharedClipboardUnloadTest : public tessivar_test::BundleHost {};

TEST_F(SharedClipboardUnloadTest, AChangeAfterTheUnloadOfASubscriberThatHeardNoneCallsNothingThatWasUnloaded) {
    listen(prefix + "responseRegisterClipboardChange");
    host->publish(prefix + "reqRegisterClipboardChange", ms::PayloadBuffer(std::string(R"({"requestId": "c"})")));
    ASSERT_TRUE(inbox.next());
    bundle->stop();
    bundle.reset();
    // The process maps must no longer list the event library, so the change below runs only once
    // its code is gone.
    ASSERT_TRUE(std::ranges::none_of(tessivar_test::mappedFiles(),
                                     [](const std::string& file) { return file.ends_with("/libruskavel.so"); }))
        << "the test proves nothing while the event library stays";

    pf::clipboard::testing::putForeignContent(u"text/plain", std::u16string(u"changed"),
                                              pf::clipboard::PFClipboardModeClipboard);
    EXPECT_EQ(pf::clipboard::getAvailableMimeTypesSync(pf::clipboard::PFClipboardModeClipboard),
              std::vector<std::u16string>{u"text/plain"});
}

}  // namespace
