/*
 * Hashes the text byte by byte with 64-bit FNV-1a from the given basis, then prints the result as
 * 16 zero-padded hex digits.
 */
#include "text_hash/hash_hex.h"

#include <cstdio>

namespace text_hash {

std::string hashHex(std::string_view text, std::uint64_t basis) {
    std::uint64_t hash = basis;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace text_hash
