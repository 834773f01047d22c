// Frames of any bytes and any captured length go through the whole receive
// path (acceptance, databases, pending reads) without harm. Run under the
// address sanitizer, this also proves no read leaves the frame.
#include "driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kelv;

TEST(RandomFrames, NeverCrashAndNeverOverfillTheTables) {
    SwitchDatabase switches;
    LinkDatabase links;
    PendingReads pending;
    ReplySinks sinks{switches, links, pending};
    auto *read = pending.enlist(Mac{0x02, 0, 0, 0, 0, 1}, 0x0206);
    pending.arm(read);

    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 130);
    for (int i = 0; i < 200000; ++i) {
        const std::size_t n = (i % 3 == 0) ? 60 : static_cast<std::size_t>(length(rng));
        // Exactly n bytes on the heap, so a read past the end is caught.
        auto frame = std::make_unique<std::uint8_t[]>(n ? n : 1);
        for (std::size_t k = 0; k < n; ++k)
            frame[k] = static_cast<std::uint8_t>(byte(rng));
        if (n >= 16 && i % 2 == 0) { // mostly-valid headers reach the decoders
            frame[12] = 0x88;
            frame[13] = 0x99;
            frame[14] = 0x01;
            frame[15] |= 0x80;
        }
        routeFrame(frame.get(), n, sinks);
    }
    EXPECT_LE(switches.count(), 128);
    EXPECT_LE(links.count(), 512);
    EXPECT_GT(switches.count(), 0) << "valid hello replies were generated";
    pending.wait(read, std::chrono::milliseconds(0));
}
