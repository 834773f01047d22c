// Text pieces of the control protocol shared by the simulator and its client.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kelvsim {

// "0x1a2b": lower-case hex with the prefix.
std::string hexText(std::uint64_t value);

// "a=1 b=2 word" -> {a: "1", b: "2"}; words without '=' are left out.
std::map<std::string, std::string> keyValueFields(const std::string &line);

} // namespace kelvsim
