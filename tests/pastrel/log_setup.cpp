#include <cstdlib>

#include "foundation/log/testing.h"

namespace {

// The back-end's channel logs its records in these tests; they go to the capture, not the console.
const bool channelEnabled = [] {
    setenv("LUMBRITH_LOG_CHANNELS", "editor_services::Pastrel=4", 1);
    foundation::log::testing::keep_records_out_of_output();
    return true;
}();

}  // namespace
