// A capture file in the classic pcap format (microsecond timestamps,
// Ethernet frames), written as frames pass, so that a bench run leaves a
// capture to open in Wireshark. Each frame is flushed at once: the file can
// be read while the simulator runs and is whole if it is killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kelvsim {

class PcapWriter {
public:
    // Creates (or empties) the file and writes its header; throws
    // std::runtime_error naming the file and the system error.
    explicit PcapWriter(const std::string &path);
    ~PcapWriter();
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;

    void write(std::span<const std::uint8_t> frame, std::chrono::system_clock::time_point when);

private:
    std::FILE *file_ = nullptr;
};

} // namespace kelvsim
