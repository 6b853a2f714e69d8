/*
 * Creates private temporary folders and removes them with everything inside.
 */
#include "PrivateFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace veltrane_host {

std::string makePrivateFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp fills in the six X characters in place, so the buffer becomes the returned path.
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

PrivateFolder::~PrivateFolder() {
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace veltrane_host
