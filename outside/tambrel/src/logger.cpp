/*
 * Appends installer log messages as UTF-8 lines to the file named by TAMBREL_INSTALLER_LOG, after
 * handing each one to the single test observer if one is set. Every call opens, writes and closes
 * the file under one mutex, so concurrent calls in this process do not mix their lines.
 */
#include "install/tambrel/logger.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "fl/i18n/conversion.h"
#include "log_observer.h"
#include "platform/private_file.h"
#include "platform/setting_report.h"

namespace install::tambrel::logger {
namespace {

std::mutex fileMutex;
std::atomic<detail::observer> currentObserver{nullptr};

// The wchar_t text is converted to UTF-16 first because that is the form the conversion takes. For
// example, U+1F600 becomes 0xF600 after the subtraction, then 0xD800 + 0x3D = 0xD83D and 0xDC00 +
// 0x200 = 0xDE00.
std::string toUtf8(const std::wstring& text) {
    std::u16string wide;
    for (wchar_t c : text) {
        auto code = static_cast<char32_t>(c);
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(code));
        }
    }
    return fl::i18n::to_string(wide);
}

}  // namespace

void append_message(const std::wstring& message) {
    // This runs before the path check, so observers see messages even when no log file is set.
    if (auto observer = currentObserver.load()) observer(message);
    const char* path = std::getenv("TAMBREL_INSTALLER_LOG");
    if (path == nullptr || *path == '\0') return;
    std::lock_guard lock(fileMutex);
    const auto file = platform::openPrivateFile(path, platform::PrivateFileUse::append);
    if (file.descriptor < 0) {
        platform::reportRefusedSetting("TAMBREL_INSTALLER_LOG", path,
                                       file.refusal + "; messages are not kept");
        return;
    }
    platform::writeWhole(file.descriptor, toUtf8(message) + '\n');
    ::close(file.descriptor);
}

namespace detail {
void set_observer(observer callback) { currentObserver.store(callback); }
}  // namespace detail

}  // namespace install::tambrel::logger
