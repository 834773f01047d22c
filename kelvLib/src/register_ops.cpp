#include "register_ops.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace kelv {

int getRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int *value,
                std::chrono::milliseconds timeout) {
    if (!driver.isOpen()) return -1;
    pending.waitUntilTrusted(mac, reg);
    PendingReads::Read *read = pending.enlist(mac, reg);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto sendGet = [&] {
        return driver.send(buildGet(mac, driver.station(), authKey, reg), [&] { pending.arm(read); });
    };
    bool sent = sendGet();
    std::this_thread::yield();
    std::optional<std::uint32_t> reply;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        bool askAgain = false;
        reply = pending.wait(read, sent ? std::max(left, std::chrono::milliseconds(0)) : std::chrono::milliseconds(0),
                             sent ? &askAgain : nullptr);
        if (!askAgain) break;
        // Only a reply that may repeat the value before a write came: once a
        // copy can no longer be under way, the answer of a new request is sure.
        sent = sendGet();
    }
    if (!reply) return -1;
    if (value) *value = static_cast<int>(*reply);
    return 0;
}

void setRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int value) {
    pending.noteWrite(mac, reg);
    driver.send(buildSet(mac, driver.station(), authKey, reg, value));
    std::this_thread::yield();
}

}  // namespace kelv
