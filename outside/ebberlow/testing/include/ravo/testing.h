/*
 * Exposes the library's call journal to tests under ravo::testing.
 */
#pragma once

#include "ravo/JournalRecord.h"

namespace ravo::testing {

using detail::CallJournal;
using detail::StartCall;

CallJournal journal();

}  // namespace ravo::testing
