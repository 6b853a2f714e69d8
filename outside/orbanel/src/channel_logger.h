#pragma once

#include "foundation/log/diagnostic_logger.h"

namespace foundation::msg_svc::detail {

// The logger of one channel, made at its first use and kept while the process lives.
template <const char* channel>
foundation::log::diagnostic_logger& channelLogger() {
    static foundation::log::diagnostic_logger logger(channel);
    return logger;
}

}  // namespace foundation::msg_svc::detail
