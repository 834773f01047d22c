#include "PcapWriter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelvsim {

namespace {

// Little-endian fields, so the file is the same on every host.
template <std::size_t N>
void put32(std::array<std::uint8_t, N> &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
template <std::size_t N>
void put16(std::array<std::uint8_t, N> &bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::uint32_t kMagic = 0xA1B2C3D4; // microsecond timestamps
constexpr std::uint32_t kSnapLength = 65535;
constexpr std::uint32_t kLinkEthernet = 1;

} // namespace

PcapWriter::PcapWriter(const std::string &path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        throw std::runtime_error("capture file '" + path + "': " + std::strerror(errno));
    std::array<std::uint8_t, 24> header{};
    put32(header, 0, kMagic);
    put16(header, 4, 2); // version 2.4
    put16(header, 6, 4);
    put32(header, 16, kSnapLength);
    put32(header, 20, kLinkEthernet);
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fflush(file_);
}

PcapWriter::~PcapWriter() {
    if (file_)
        std::fclose(file_);
}

void PcapWriter::write(std::span<const std::uint8_t> frame, std::chrono::system_clock::time_point when) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(frame.size(), kSnapLength));
    std::array<std::uint8_t, 16> record{};
    put32(record, 0, static_cast<std::uint32_t>(micros / 1000000));
    put32(record, 4, static_cast<std::uint32_t>(micros % 1000000));
    put32(record, 8, length);
    put32(record, 12, static_cast<std::uint32_t>(frame.size()));
    std::fwrite(record.data(), 1, record.size(), file_);
    std::fwrite(frame.data(), 1, length, file_);
    std::fflush(file_);
}

} // namespace kelvsim
