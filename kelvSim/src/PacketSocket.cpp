#include "PacketSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/if_packet.h>
#include <net/if.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvsim {

static std::runtime_error systemError(const std::string &what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

PacketSocket::PacketSocket(const std::string &interfaceName) {
    ifindex_ = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (ifindex_ == 0)
        throw systemError("interface '" + interfaceName + "'");
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(kEtherType));
    if (fd_ < 0)
        throw systemError("packet socket (needs root or CAP_NET_RAW)");
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(kEtherType);
    address.sll_ifindex = ifindex_;
    if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        const auto error = systemError("bind to '" + interfaceName + "'");
        close(fd_);
        throw error;
    }
    const int ignore = 1; // our own replies are of no interest
    setsockopt(fd_, SOL_PACKET, PACKET_IGNORE_OUTGOING, &ignore, sizeof ignore);
}

PacketSocket::~PacketSocket() {
    if (fd_ >= 0)
        close(fd_);
}

std::span<const std::uint8_t> PacketSocket::receive() {
    for (;;) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(fd_, buffer_.data(), buffer_.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (from.sll_pkttype == PACKET_OUTGOING)
            continue;
        return {buffer_.data(), static_cast<std::size_t>(n)};
    }
}

void PacketSocket::send(const Frame &frame) {
    // A full send queue on a veth cannot last; a lost reply is what a real
    // network does too, so the error is not fatal.
    while (::send(fd_, frame.data(), frame.size(), 0) < 0 && errno == EINTR) {
    }
}

} // namespace kelvsim
