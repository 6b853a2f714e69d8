#pragma once

// The platform calls of the in-memory clipboard that its test hooks can make fail.
namespace pf::clipboard::detail {

// Platform calls that can be made to fail, as a bit mask.
enum FailingCall : unsigned { failNone = 0, failRead = 1, failListTypes = 2, failWrite = 4 };

}  // namespace pf::clipboard::detail
