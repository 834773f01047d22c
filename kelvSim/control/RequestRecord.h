// One request the simulator received, as its request log keeps it, and the
// one-line text form in which the control socket hands it out.
#pragma once

#include "MacAddress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvsim {

struct RequestRecord {
    std::uint64_t sequence = 0; // rises by one per logged request, never reused
    std::int64_t timeMs = 0;    // monotonic, since the simulator started
    MacAddress source{};
    MacAddress destination{};
    std::uint8_t opcode = 0;
    std::uint16_t key = 0;
    std::uint16_t reg = 0;
    std::uint32_t value = 0;
    std::size_t length = 0;
    // one of the names in ProtocolNames.h (result::), a get's with its marks
    std::string result;

    bool operator==(const RequestRecord &) const = default;
};

// "seq=7 ms=120 op=0x01 src=... dst=... key=0x1234 reg=0x0206 value=0x0 len=60 result=answered"
std::string formatRecord(const RequestRecord &record);
std::optional<RequestRecord> parseRecord(const std::string &line);

} // namespace kelvsim
