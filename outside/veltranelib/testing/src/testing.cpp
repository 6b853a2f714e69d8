/*
 * Gives tests a copy of a native window's kept record, read under that window's own mutex while it
 * is copied.
 */
#include "veltranelib/testing.h"

#include "native_window_state.h"

namespace veltranelib::detail {

// The lock is held only for the copy, so the returned record is a snapshot that later changes to
// the window do not reach.
WindowRecord recordOf(const NativeWindow& window) {
    std::lock_guard lock(window.mutex_);
    return window.state_->data;
}

}  // namespace veltranelib::detail

namespace veltranelib::testing {

WindowState stateOf(const NativeWindow& window) { return detail::recordOf(window); }

}  // namespace veltranelib::testing
