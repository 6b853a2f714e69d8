#pragma once

#include <string>
#include <string_view>

namespace veltranelib::detail {

// A PNG picture of one plain colour; empty when a side is not positive.
std::string plainPicture(int width, int height);

// A PDF document of one empty page of the given size in points.
std::string emptyPageDocument(int width, int height);

// Writes a document to a file of this user's alone (mode 0600 whatever the umask), never through a link at
// path nor into another user's file; false when it cannot.
bool writeDocument(const std::string& path, std::string_view content);

}  // namespace veltranelib::detail
