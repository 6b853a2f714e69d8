#pragma once

namespace foundation::core::app {

// Ends the process at once with the exit code: standard output is flushed and the handlers registered with
// std::at_quick_exit run, nothing else (no destructors, no exit handlers).
[[noreturn]] void fast_exit(int code);

}  // namespace foundation::core::app
