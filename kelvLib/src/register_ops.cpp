#include "register_ops.h"

#include <thread>

namespace kelv {

int getRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int *value,
                std::chrono::milliseconds timeout) {
    if (!driver.isOpen()) return -1;
    pending.waitUntilTrusted(mac, reg);
    PendingReads::Read *read = pending.enlist(mac, reg);
    const bool sent = driver.send(buildGet(mac, driver.station(), authKey, reg), [&] { pending.arm(read); });
    std::this_thread::yield();
    const auto reply = pending.wait(read, sent ? timeout : std::chrono::milliseconds(0));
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
