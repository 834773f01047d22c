#include "wire.h"

namespace kelv {
namespace {

constexpr std::uint8_t kEtherTypeHigh = 0x88;
constexpr std::uint8_t kEtherTypeLow = 0x99;
constexpr std::uint8_t kProtocol = 0x01;
constexpr std::uint8_t kReplyFlag = 0x80;

Frame header(const Mac &destination, const Mac &station, Operation op, int authKey) {
    Frame f{}; // padding stays zero
    for (std::size_t i = 0; i < 6; ++i) {
        f[i] = destination[i];
        f[6 + i] = station[i];
    }
    f[12] = kEtherTypeHigh;
    f[13] = kEtherTypeLow;
    f[14] = kProtocol;
    f[15] = static_cast<std::uint8_t>(op);
    // The key goes high byte first, unlike every other field.
    f[16] = static_cast<std::uint8_t>((authKey >> 8) & 0xFF);
    f[17] = static_cast<std::uint8_t>(authKey & 0xFF);
    return f;
}

void putRegister(Frame &f, int reg) {
    f[18] = static_cast<std::uint8_t>(reg & 0xFF);
    f[19] = static_cast<std::uint8_t>((reg >> 8) & 0xFF);
}

std::uint32_t le32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

Mac macAt(const std::uint8_t *p) {
    Mac m;
    for (std::size_t i = 0; i < 6; ++i)
        m[i] = p[i];
    return m;
}

} // namespace

Frame buildHello(const Mac &destination, const Mac &station, int authKey) {
    return header(destination, station, Operation::Hello, authKey);
}

Frame buildGet(const Mac &destination, const Mac &station, int authKey, int reg) {
    Frame f = header(destination, station, Operation::Get, authKey);
    putRegister(f, reg);
    return f;
}

Frame buildSet(const Mac &destination, const Mac &station, int authKey, int reg, int value) {
    Frame f = header(destination, station, Operation::Set, authKey);
    putRegister(f, reg);
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        f[20 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return f;
}

Accepted acceptFrame(const std::uint8_t *data, std::size_t length) {
    if (data == nullptr || length != kFrameSize)
        return {};
    if (data[12] != kEtherTypeHigh || data[13] != kEtherTypeLow || data[14] != kProtocol)
        return {};
    const std::uint8_t opcode = data[15];
    if ((opcode & kReplyFlag) == 0)
        return {};

    switch (opcode & 0x03) {
    case 0: {
        HelloReply r;
        r.mac = macAt(data + 6);
        r.downlinkPort = data[18];
        r.uplinkPort = data[19];
        r.uplinkMac = macAt(data + 20);
        r.chipId = data[26] | data[27] << 8;
        r.vendorId = le32(data + 28);
        return r;
    }
    case 1: {
        GetReply r;
        r.mac = macAt(data + 6);
        r.reg = data[18] | data[19] << 8;
        r.value = le32(data + 20);
        return r;
    }
    default: // a set is never confirmed to its caller
        return {};
    }
}

} // namespace kelv
