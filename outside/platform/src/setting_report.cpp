/*
 * Writes a refusal line for a setting to standard error at most once per exact name=value pair in
 * the process; a mutex-guarded static set records pairs already reported, and the write happens
 * after the lock is released.
 */
#include "platform/setting_report.h"

#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "platform/private_file.h"

namespace platform {

void reportRefusedSetting(std::string_view name, std::string_view value, std::string_view why) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::string setting = std::string(name) + "=" + std::string(value);
    {
        std::lock_guard lock(mutex);
        if (!reported.insert(setting).second) return;
    }
    writeWhole(STDERR_FILENO, "refused " + setting + ": " + std::string(why) + "\n");
}

}  // namespace platform
