// The switch side of the management protocol: decoding requests and
// building the 60-byte replies. Keys travel high byte first; addresses,
// values and reply fields low byte first.
#pragma once

#include "MacAddress.h"
#include "ProtocolNames.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvsim {

using Frame = std::vector<std::uint8_t>;

inline constexpr std::size_t kFrameSize = 60;
inline constexpr std::uint16_t kEtherType = 0x8899;
inline constexpr std::uint8_t kProtocol = 0x01;
inline constexpr std::uint8_t kReplyFlag = 0x80;

enum class Operation : std::uint8_t { Hello = opcode::Hello, Get = opcode::Get, Set = opcode::Set };

struct Request {
    MacAddress destination{};
    MacAddress source{};
    std::uint8_t opcode = 0; // the raw byte, as received
    std::uint16_t key = 0;
    std::uint16_t reg = 0;   // get and set
    std::uint32_t value = 0; // set
    std::size_t length = 0;  // captured length
};

// Recognises a request of this protocol: EtherType, protocol byte, reply flag
// clear and at least the common header. Longer and shorter frames are
// returned too (with their length) so the caller can log and judge them;
// fields beyond the frame's end read as 0.
std::optional<Request> decodeRequest(std::span<const std::uint8_t> frame);

struct Neighbour {
    std::uint8_t downlinkPort = 0; // port on the replying switch
    MacAddress uplinkMac{};        // the device it hangs on
    std::uint8_t uplinkPort = 0;   // port on that device
};

Frame buildHelloReply(const MacAddress &to, const MacAddress &from, const Neighbour &neighbour, std::uint16_t chipId,
                      std::uint32_t vendorId);
Frame buildGetReply(const MacAddress &to, const MacAddress &from, std::uint16_t reg, std::uint32_t value);

// Request frames as a management station sends them (used by tests and tools).
Frame buildRequest(const MacAddress &to, const MacAddress &from, Operation op, std::uint16_t key, std::uint16_t reg = 0,
                   std::uint32_t value = 0);

} // namespace kelvsim
