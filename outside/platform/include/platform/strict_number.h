#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class NumberForm {
    decimal,       // digits only
    decimalOrHex,  // digits only, or "0x" followed by hex digits
};

// A number written in the form and nothing else: no sign, no blanks, no other character; nothing when it
// does not fit 64 bits.
std::optional<std::uint64_t> readNumber(std::string_view text, NumberForm form);

// A number from the environment between least and most. Unset or empty gives nothing; any other value that
// is not such a number gives nothing too, and is reported with reportRefusedSetting.
std::optional<std::uint64_t> environmentNumber(const char* name, NumberForm form, std::uint64_t least,
                                               std::uint64_t most);

}  // namespace platform
