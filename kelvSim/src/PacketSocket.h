// A raw AF_PACKET socket on one interface for frames of the protocol's
// EtherType. Frames are delivered as they arrive (no batching), and the
// socket does not see what it sends itself.
#pragma once

#include "Wire.h"

#include <string>

namespace kelvsim {

class PacketSocket {
public:
    // Throws std::runtime_error naming the interface and the system error.
    explicit PacketSocket(const std::string &interfaceName);
    ~PacketSocket();
    PacketSocket(const PacketSocket &) = delete;
    PacketSocket &operator=(const PacketSocket &) = delete;

    int fd() const { return fd_; }
    // Next waiting frame, or an empty span when none is waiting.
    std::span<const std::uint8_t> receive();
    void send(const Frame &frame);

private:
    int fd_ = -1;
    int ifindex_ = 0;
    std::array<std::uint8_t, 2048> buffer_{};
};

} // namespace kelvsim
