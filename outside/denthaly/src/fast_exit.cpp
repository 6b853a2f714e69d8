/*
 * Flushes standard output through both the C++ stream and C stdio before quick_exit, which does
 * not flush them.
 */
#include "foundation/core/app/fast_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace foundation::core::app {

void fast_exit(int code) {
    std::cout.flush();
    std::fflush(stdout);
    std::quick_exit(code);
}

}  // namespace foundation::core::app
