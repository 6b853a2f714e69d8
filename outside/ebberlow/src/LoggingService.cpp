/*
 * Public logging-service calls that each record themselves in the call journal, with their
 * arguments where kept, and then forward to the single ServiceCore. The journal update finishes
 * before the forward, so a test reading callJournal sees a call counted even if the core then
 * throws. getOptIn is not journaled, and getService hands out one instance that is never freed.
 */
#include "ravo/LoggingService.h"

#include "CallJournal.h"
#include "ServiceCore.h"

namespace ravo {

void LoggingService::start(const LoggingServiceOptions& options, const ApplicationInfo& application, bool partner) {
    detail::recordCall([&](detail::CallJournal& journal) {
        ++journal.startCalls;
        journal.lastStart = detail::StartCall{options, application, partner};
    });
    detail::ServiceCore::instance().start(options, application, partner);
}

LoggingService& LoggingService::getService() {
    // Allocated once and never freed.
    static auto* service = new LoggingService;
    return *service;
}

void LoggingService::setOptIn(bool optIn) {
    detail::recordCall([](detail::CallJournal& journal) { ++journal.setOptInCalls; });
    detail::ServiceCore::instance().setOptIn(optIn);
}

bool LoggingService::getOptIn() const { return detail::ServiceCore::instance().optIn(); }

RavoResponse LoggingService::logData(const DataIdentification& identification, const RavoData& data,
                                     const RavoOption& option) {
    detail::recordCall([](detail::CallJournal& journal) { ++journal.logDataCalls; });
    // The core's response is returned unchanged.
    return detail::ServiceCore::instance().log(identification, data, option);
}

void LoggingService::flush(int waitSeconds) {
    detail::recordCall([&](detail::CallJournal& journal) {
        ++journal.flushCalls;
        journal.lastFlushWait = waitSeconds;
    });
    // waitSeconds and waitTime are only journaled; the core's flush and stop take no wait.
    detail::ServiceCore::instance().flush();
}

void LoggingService::stop(std::chrono::seconds waitTime) {
    detail::recordCall([&](detail::CallJournal& journal) {
        ++journal.stopCalls;
        journal.lastStopWait = waitTime;
    });
    detail::ServiceCore::instance().stop();
}

}  // namespace ravo
