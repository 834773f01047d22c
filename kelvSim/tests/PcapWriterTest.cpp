// The capture file, byte for byte: the header, then each frame with its
// time and lengths.
#include "PcapWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace kelvsim {
namespace {

TEST(PcapWriter, WritesTheHeaderAndEachFrameAsItPasses) {
    char path[] = "/tmp/kelvsim-pcap-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::vector<std::uint8_t> frame{0xFF, 0xFF, 0x88, 0x99, 0x01};
    const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(1700000000123456LL));

    PcapWriter writer(path);
    writer.write(frame, when);
    // Readable while the writer lives (the simulator still runs).
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(path);

    const std::vector<std::uint8_t> expected{0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x00, 0x04, 0x00,
                                             0,    0,    0,    0,    0,    0,    0,    0, // magic, 2.4, zone, accuracy
                                             0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 65535 bytes, Ethernet
                                             0x00, 0xF1, 0x53, 0x65, 0x40, 0xE2, 0x01, 0x00, // 1700000000 s, 123456 us
                                             0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, // 5 bytes kept of 5
                                             0xFF, 0xFF, 0x88, 0x99, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(PcapWriter, AFileThatCannotBeCreatedIsNamed) {
    try {
        PcapWriter writer("/nonexistent-folder/capture.pcap");
        FAIL();
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "capture file '/nonexistent-folder/capture.pcap': No such file or directory");
    }
}

} // namespace
} // namespace kelvsim
