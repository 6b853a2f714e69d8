#pragma once

#include <fstream>
#include <set>
#include <string>

namespace tessivar_test {

// The files mapped into the process now.
inline std::set<std::string> mappedFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (auto path = line.find('/'); path != std::string::npos) files.insert(line.substr(path));
    }
    return files;
}

}  // namespace tessivar_test
