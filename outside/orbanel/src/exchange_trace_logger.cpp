/*
 * Traces exchange events at trace severity on the "foundation::msg_svc::exchange" channel. enabled
 * lets callers skip building a trace when logging is switched off in the core or the channel's
 * logger does not enable trace; log writes the place, the event number, the envelope's address and
 * the message's text.
 */
#include "foundation/msg_svc/logging/exchange_trace_logger.h"

#include <sstream>

#include "channel_logger.h"
#include "foundation/log/diagnostic_logger.h"

namespace foundation::msg_svc::logging {
namespace {

constexpr char kChannel[] = "foundation::msg_svc::exchange";
constexpr auto traceLogger = detail::channelLogger<kChannel>;

}  // namespace

bool ExchangeTraceLogger::enabled() {
    return foundation::log::logging_enabled() && traceLogger().is_enabled(foundation::log::severity::trace);
}

void ExchangeTraceLogger::log(int event, const boost::shared_ptr<const exchange::Message>& message,
                              const void* envelope, const std::string& where) {
    std::ostringstream text;
    // A null message gives an empty message text.
    if (message) message->toString(text, 0);
    FOUNDATION_LOG(traceLogger(), foundation::log::severity::trace)
        << where << " event=" << event << " envelope=" << envelope << " message=" << text.str();
}

}  // namespace foundation::msg_svc::logging
