#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text_hash {

// The usual starting value of the 64-bit FNV-1a hash.
inline constexpr std::uint64_t kStandardBasis = 0xcbf29ce484222325ULL;

// 64-bit FNV-1a of the text, started from the basis, as 16 lower-case hex digits.
std::string hashHex(std::string_view text, std::uint64_t basis = kStandardBasis);

}  // namespace text_hash
