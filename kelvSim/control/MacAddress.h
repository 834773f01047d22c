// A 6-byte Ethernet address and its text form "02:00:00:00:00:01".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvsim {

using MacAddress = std::array<std::uint8_t, 6>;

inline constexpr MacAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Upper-case hex with colons, as the switch tools show addresses.
std::string formatMac(const MacAddress &mac);

// Accepts six hex bytes separated by ':' or '-' (either case); nullopt otherwise.
std::optional<MacAddress> parseMac(std::string_view text);

} // namespace kelvsim
