#include "Wire.h"

#include <algorithm>

namespace kelvsim {
namespace {

constexpr std::size_t kHeaderSize = 18;

Frame header(const MacAddress &to, const MacAddress &from, std::uint8_t opcode, std::uint16_t key) {
    Frame frame(kFrameSize, 0);
    std::copy(to.begin(), to.end(), frame.begin());
    std::copy(from.begin(), from.end(), frame.begin() + 6);
    frame[12] = kEtherType >> 8;
    frame[13] = kEtherType & 0xFF;
    frame[14] = kProtocol;
    frame[15] = opcode;
    frame[16] = static_cast<std::uint8_t>(key >> 8);
    frame[17] = static_cast<std::uint8_t>(key);
    return frame;
}

void putLittle(Frame &frame, std::size_t at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        frame[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLittle(std::span<const std::uint8_t> frame, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes && at + i < frame.size(); ++i)
        value |= std::uint32_t{frame[at + i]} << (8 * i);
    return value;
}

} // namespace

std::optional<Request> decodeRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kHeaderSize)
        return std::nullopt;
    if (frame[12] != (kEtherType >> 8) || frame[13] != (kEtherType & 0xFF) || frame[14] != kProtocol)
        return std::nullopt;
    if (frame[15] & kReplyFlag)
        return std::nullopt;
    Request request;
    std::copy_n(frame.begin(), 6, request.destination.begin());
    std::copy_n(frame.begin() + 6, 6, request.source.begin());
    request.opcode = frame[15];
    request.key = static_cast<std::uint16_t>(frame[16] << 8 | frame[17]);
    request.reg = static_cast<std::uint16_t>(getLittle(frame, 18, 2));
    request.value = getLittle(frame, 20, 4);
    request.length = frame.size();
    return request;
}

Frame buildHelloReply(const MacAddress &to, const MacAddress &from, const Neighbour &neighbour, std::uint16_t chipId,
                      std::uint32_t vendorId) {
    Frame frame = header(to, from, kReplyFlag | std::uint8_t(Operation::Hello), 0);
    frame[18] = neighbour.downlinkPort;
    frame[19] = neighbour.uplinkPort;
    std::copy(neighbour.uplinkMac.begin(), neighbour.uplinkMac.end(), frame.begin() + 20);
    putLittle(frame, 26, chipId, 2);
    putLittle(frame, 28, vendorId, 4);
    return frame;
}

Frame buildGetReply(const MacAddress &to, const MacAddress &from, std::uint16_t reg, std::uint32_t value) {
    Frame frame = header(to, from, kReplyFlag | std::uint8_t(Operation::Get), 0);
    putLittle(frame, 18, reg, 2);
    putLittle(frame, 20, value, 4);
    return frame;
}

Frame buildRequest(const MacAddress &to, const MacAddress &from, Operation op, std::uint16_t key, std::uint16_t reg,
                   std::uint32_t value) {
    Frame frame = header(to, from, std::uint8_t(op), key);
    if (op != Operation::Hello)
        putLittle(frame, 18, reg, 2);
    if (op == Operation::Set)
        putLittle(frame, 20, value, 4);
    return frame;
}

} // namespace kelvsim
