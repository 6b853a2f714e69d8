#pragma once

#include <string>

#include "pf/clipboard/FailingCall.h"
#include "pf/clipboard/PFClipboardTypes.h"

namespace pf::clipboard::testing {

using detail::FailingCall;
using detail::failListTypes;
using detail::failNone;
using detail::failRead;
using detail::failWrite;

// Adds content as another program would (a change of the clipboard mode is announced).
void putForeignContent(const std::u16string& mimeType, PFClipboardContent content, PFClipboardMode mode);

// From now on the calls in the mask throw std::runtime_error.
void setFailingCalls(unsigned mask);

// The action of the mode's contents.
PFClipboardAction clipboardAction(PFClipboardMode mode);

// Empties both modes and stops every failure.
void reset();

}  // namespace pf::clipboard::testing
