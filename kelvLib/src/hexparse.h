// Text parsers for MAC addresses and "0x" numbers.
#pragma once

#include <cstdint>

namespace kelv {

// "0x1f" / "0X1F" -> 31. Needs at least one character after the prefix;
// characters that are not hexadecimal digits count as 0. Returns 0 or -1.
int hexStrToInt(const char *text, std::uint32_t *value);

// "00:1A:2B:3C:4D:5E" -> `count` bytes. Returns 0, -1 (bad character or
// wrong number of groups), -2 (group longer than 2) or -3 (empty group).
// Writes at most `count` bytes.
int atoHexStr(const char *text, std::uint8_t *out, int count);

} // namespace kelv
