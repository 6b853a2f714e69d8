#pragma once

#include <functional>

#include "ravo/EbberlowExport.h"
#include "ravo/JournalRecord.h"

namespace ravo::detail {

void recordCall(const std::function<void(CallJournal&)>& update);

// A copy of the journal as it stands, for the test hooks.
EBBERLOW_EXPORT CallJournal callJournal();

}  // namespace ravo::detail
