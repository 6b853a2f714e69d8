/*
 * Appends lines to a private usage-data file through a raw descriptor. open makes missing parent
 * folders and opens the file for appending; append counts the lines it fails to write instead of
 * throwing; reportLosses and close turn that count into one exception. The destructor closes the
 * descriptor without reporting.
 */
#include "DataFile.h"

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/private_file.h"

namespace ravo::detail {

DataFile::~DataFile() {
    if (isOpen()) ::close(descriptor_);
}

namespace {

// Folders that are missing are made for this user alone; those that exist stay as they are.
void makeMissingFolders(const std::filesystem::path& folder) {
    // mkdir runs on each prefix in turn and its failures, such as an existing folder, are ignored;
    // open reports if the file still cannot be made.
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        ::mkdir(made.c_str(), S_IRWXU);
    }
}

}  // namespace

void DataFile::open(const fl::filesystem::basic_path& path) {
    std::filesystem::path file = path.std_path();
    if (file.has_parent_path()) makeMissingFolders(file.parent_path());
    const auto opened = platform::openPrivateFile(file.string(), platform::PrivateFileUse::append);
    if (opened.descriptor < 0) {
        throw std::runtime_error("cannot open the usage-data file " + path.string() + ": " + opened.refusal);
    }
    descriptor_ = opened.descriptor;
    pathText_ = path.string();
    // A new open starts the loss count afresh.
    lostLines_ = 0;
}

bool DataFile::append(std::string line) {
    // A line "a" goes out as "a\n".
    line += '\n';
    if (platform::writeWhole(descriptor_, line)) return true;
    ++lostLines_;
    return false;
}

void DataFile::reportLosses() {
    if (lostLines_ == 0) return;
    auto lost = lostLines_;
    // Reset before throwing so the same losses are not reported twice.
    lostLines_ = 0;
    throw std::runtime_error(std::to_string(lost) + " usage-data items could not be written to " + pathText_);
}

void DataFile::close() {
    if (isOpen()) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    // Losses are reported after the descriptor is closed, so a throw here still leaves the file
    // closed.
    reportLosses();
}

}  // namespace ravo::detail
