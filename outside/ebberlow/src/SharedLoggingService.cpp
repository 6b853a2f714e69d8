/*
 * Forwards the shared service's calls to the ServiceCore singleton. Each call is first noted in
 * the call journal through recordCall, so it is counted even when the core then throws.
 */
#include "ravo/SharedLoggingService.h"

#include "CallJournal.h"
#include "ServiceCore.h"

namespace ravo {

std::shared_ptr<SharedLoggingService> SharedLoggingService::getSharedService() {
    // Null before start and after stop, because ServiceCore resets it then.
    return detail::ServiceCore::instance().sharedService();
}

std::string SharedLoggingService::startSession(const ApplicationInfo& application, const SessionOptions& options) {
    detail::recordCall([&](detail::CallJournal& journal) {
        ++journal.startSessionCalls;
        journal.lastSessionOptions = options;
    });
    return detail::ServiceCore::instance().startSession(application, options);
}

void SharedLoggingService::endSession(const std::string& sessionKey) {
    detail::recordCall([&](detail::CallJournal& journal) {
        ++journal.endSessionCalls;
        journal.lastEndedSession = sessionKey;
    });
    detail::ServiceCore::instance().endSession(sessionKey);
}

}  // namespace ravo
