// Frames of the switch management protocol: building requests and accepting
// captured replies. Pure functions, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace kelv {

using Mac = std::array<std::uint8_t, 6>;
constexpr std::size_t kFrameSize = 60;
using Frame = std::array<std::uint8_t, kFrameSize>;

constexpr Mac kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum class Operation : std::uint8_t { Hello = 0, Get = 1, Set = 2 };

Frame buildHello(const Mac &destination, const Mac &station, int authKey);
Frame buildGet(const Mac &destination, const Mac &station, int authKey, int reg);
Frame buildSet(const Mac &destination, const Mac &station, int authKey, int reg, int value);

struct HelloReply {
    Mac mac{};            // the replying switch
    int downlinkPort = 0; // its port towards the neighbour
    int uplinkPort = 0;   // the neighbour's port
    Mac uplinkMac{};      // the neighbouring device
    int chipId = 0;
    std::uint32_t vendorId = 0;
    bool operator==(const HelloReply &) const = default;
};

struct GetReply {
    Mac mac{};
    int reg = 0;
    std::uint32_t value = 0;
    bool operator==(const GetReply &) const = default;
};

using Accepted = std::variant<std::monostate, HelloReply, GetReply>;

// Decodes a captured frame. Anything that is not a 60-byte hello or get reply
// of the protocol yields std::monostate; reads never go past `length`.
Accepted acceptFrame(const std::uint8_t *data, std::size_t length);

} // namespace kelv
