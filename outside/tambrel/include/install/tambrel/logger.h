#pragma once

#include <string>

#include "install/tambrel/TambrelExport.h"

// The installer log: one line per message, appended to the file named by TAMBREL_INSTALLER_LOG, made with
// mode 0600. A path that is a link, not a regular file or another user's file is refused, once, on standard
// error. Without that variable, or with a refused path, messages go nowhere.
namespace install::tambrel::logger {

TAMBREL_EXPORT void append_message(const std::wstring& message);

}  // namespace install::tambrel::logger
