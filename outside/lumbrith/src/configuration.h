#pragma once

#include <string>

#include <boost/log/attributes/attribute.hpp>

#include "foundation/log/diagnostic_logger.h"

namespace foundation::log::detail {

// Mask for a channel from the environment:
//   LUMBRITH_LOG_MASK      mask of every channel (digits, or 0x and hex digits; anything else is refused)
//   LUMBRITH_LOG_CHANNELS  "channel=mask,channel=mask" overriding it per channel
severity_t configured_mask(const std::string& channel);

// Names this copy of the library in the records of its loggers; the sink of ensure_sink writes those only.
inline constexpr const char* copy_attribute_name = "LumbrithCopy";
boost::log::attribute copy_attribute();

// Installs this copy's sink once: the file named by LUMBRITH_LOG_FILE, opened as a private file
// (a link, another user's file or anything but a regular file is refused, once, on standard error), or
// standard error.
void ensure_sink();

}  // namespace foundation::log::detail
