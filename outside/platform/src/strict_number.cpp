/*
 * Parses unsigned numbers strictly and reads them from environment variables within a range.
 * readNumber accepts only decimal digits, or with decimalOrHex a 0x or 0X prefix followed by hex
 * digits, and convert then needs std::from_chars to consume every character. environmentNumber
 * returns nullopt for a bad value and reports it once through reportRefusedSetting.
 */
#include "platform/strict_number.h"

#include <charconv>
#include <cstdlib>

#include "platform/setting_report.h"

namespace platform {
namespace {

bool allOf(std::string_view text, bool (*accepted)(char)) {
    // Empty text fails, so an empty string and a bare "0x" are refused.
    if (text.empty()) return false;
    for (char c : text) {
        if (!accepted(c)) return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint64_t> convert(std::string_view digits, int base) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Overflow yields result_out_of_range, so "18446744073709551616" in base 10 is refused rather
    // than wrapped.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> readNumber(std::string_view text, NumberForm form) {
    if (form == NumberForm::decimalOrHex && (text.starts_with("0x") || text.starts_with("0X"))) {
        const std::string_view digits = text.substr(2);
        return allOf(digits, isHexDigit) ? convert(digits, 16) : std::nullopt;
    }
    return allOf(text, isDigit) ? convert(text, 10) : std::nullopt;
}

std::optional<std::uint64_t> environmentNumber(const char* name, NumberForm form, std::uint64_t least,
                                               std::uint64_t most) {
    const char* text = std::getenv(name);
    // Unset or empty variables keep the default silently; only present but bad values are
    // reported.
    if (text == nullptr || *text == '\0') return std::nullopt;
    const auto value = readNumber(text, form);
    if (value && *value >= least && *value <= most) return value;
    reportRefusedSetting(name, text, "not a number in range; the default is kept");
    return std::nullopt;
}

}  // namespace platform
