#pragma once

#include <string>
#include <vector>

namespace install::tambrel::testing {

// Collects the installer log messages appended while it lives.
class installer_log_capture {
public:
    installer_log_capture();
    ~installer_log_capture();
    installer_log_capture(const installer_log_capture&) = delete;
    installer_log_capture& operator=(const installer_log_capture&) = delete;

    std::vector<std::wstring> messages() const;
};

}  // namespace install::tambrel::testing
