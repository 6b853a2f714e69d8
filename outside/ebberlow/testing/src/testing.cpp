#include "ravo/testing.h"

#include "CallJournal.h"

namespace ravo::testing {

// Returns a copy of the journal as it stands at the call.
CallJournal journal() { return detail::callJournal(); }

}  // namespace ravo::testing
