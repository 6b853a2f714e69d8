/*
 * Journals each start before starting the core's opt-in settings, so tests can count the starts.
 */
#include "ravo/OptInService.h"

#include "CallJournal.h"
#include "ServiceCore.h"

namespace ravo {

void OptInService::start() {
    detail::recordCall([](detail::CallJournal& journal) { ++journal.optInServiceStarts; });
    detail::ServiceCore::instance().startOptInSettings();
}

}  // namespace ravo
