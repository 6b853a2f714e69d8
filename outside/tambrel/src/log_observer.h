#pragma once

#include <string>

#include "install/tambrel/TambrelExport.h"

namespace install::tambrel::logger::detail {

// Sees every installer log message as it is appended; for the test hooks.
using observer = void (*)(const std::wstring& message);
// One observer at a time; nullptr removes it.
TAMBREL_EXPORT void set_observer(observer callback);

}  // namespace install::tambrel::logger::detail
