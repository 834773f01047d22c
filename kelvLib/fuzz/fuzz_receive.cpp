// libFuzzer target: any captured bytes through the receive path.
#include "driver.h"

#include <cstddef>
#include <cstdint>

using namespace kelv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static SwitchDatabase switches;
    static LinkDatabase links;
    static PendingReads pending;
    static ReplySinks sinks{switches, links, pending};
    static PendingReads::Read *read = [] {
        auto *r = pending.enlist(Mac{0x02, 0, 0, 0, 0, 1}, 0x0206);
        pending.arm(r);
        return r;
    }();
    (void)read;
    routeFrame(data, size, sinks);
    return 0;
}
