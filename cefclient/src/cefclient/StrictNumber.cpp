/*
 * Parses decimal text into 32-bit signed, 64-bit unsigned and boolean values, returning nothing
 * when the text does not fit the target. Each parser first lets readSigned split off one optional
 * sign and read the digits with platform::readNumber, then checks the magnitude against its own
 * bounds. toBool goes through toInt32, so it accepts only text that reads as 0 or 1.
 */
#include "cefclient/StrictNumber.h"

#include <limits>

#include "platform/strict_number.h"

namespace veltrane_text {
namespace {

// Sign and digits are kept apart so each caller can apply its own bounds; "-0" gives negative with
// magnitude 0.
struct SignedValue {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// An optional sign, then digits that fit 64 bits.
std::optional<SignedValue> readSigned(std::string_view text) {
    SignedValue result;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        result.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto magnitude = platform::readNumber(text, platform::NumberForm::decimal);
    if (!magnitude) return std::nullopt;
    result.magnitude = *magnitude;
    return result;
}

}  // namespace

std::optional<std::int32_t> toInt32(std::string_view text) {
    const auto parts = readSigned(text);
    if (!parts) return std::nullopt;
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int32_t>::max();
    if (parts->negative) {
        // A negative value may reach one past the positive maximum: "-2147483648" has magnitude
        // 2147483648 = maxPositive + 1 and is accepted, and negating in 64 bits keeps that step
        // from overflowing.
        if (parts->magnitude > maxPositive + 1) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(parts->magnitude));
    }
    if (parts->magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int32_t>(parts->magnitude);
}

std::optional<std::uint64_t> toUint64(std::string_view text) {
    const auto parts = readSigned(text);
    // "-0" is accepted as 0; any other negative number is refused.
    if (!parts || (parts->negative && parts->magnitude != 0)) return std::nullopt;
    return parts->magnitude;
}

std::optional<bool> toBool(std::string_view text) {
    const auto value = toInt32(text);
    // "+1" gives true and "0" gives false, while "2" or "-1" give nothing.
    if (!value || (*value != 0 && *value != 1)) return std::nullopt;
    return *value == 1;
}

}  // namespace veltrane_text
