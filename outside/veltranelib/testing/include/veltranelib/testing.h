#pragma once

#include "veltranelib/native_window.h"
#include "veltranelib/window_record.h"

namespace veltranelib::testing {

using detail::kKeptRecordBytes;
using detail::kKeptRecords;

// A copy of everything a window keeps.
using WindowState = detail::WindowRecord;

WindowState stateOf(const NativeWindow& window);
inline WindowState stateOf(const scoped_refptr<NativeWindow>& window) { return stateOf(*window); }

}  // namespace veltranelib::testing
