#pragma once

#include <string>

namespace veltrane_host {

// Makes a new folder in the temporary folder that only this user may enter (mode 0700), named stem followed by
// random letters; returns its path. Throws std::system_error when it cannot.
std::string makePrivateFolder(const std::string& stem);

// A private folder that goes, with everything in it, when this object does.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& stem) : path_(makePrivateFolder(stem)) {}
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace veltrane_host
