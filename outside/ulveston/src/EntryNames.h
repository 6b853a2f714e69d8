#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace install::ulveston {

// Runs body while the calling thread reads text as UTF-8, so that the archive library hands over names marked
// as UTF-8 unchanged (it converts them to the thread's character set, and the "C" locale's has no room for
// them). Unmarked names keep their bytes whatever the locale. Only this thread's locale changes, and only
// its character classes, until body returns or throws; the process's locale is left alone. Without a UTF-8
// locale on the system, body runs in the thread's own.
void withUtf8NamesOnThisThread(const std::function<void()>& body);

// The names of a zip's entries as stored, in the order in which their data lies in the archive, which is the
// order the archive library reads them in; empty when the file is not a zip whose directory can be read.
std::vector<std::string> zipEntryNames(const std::string& archivePath);

// Printable ASCII as it is, every other byte (and the backslash) as \xNN.
std::string escapedBytes(std::string_view bytes);

}  // namespace install::ulveston
