// Register reads and writes over the driver.
#pragma once

#include "driver.h"
#include "pending_reads.h"

#include <chrono>

namespace kelv {

// Sends a get, asks again while no reply comes, and waits for the reply to
// it until the time-out. 0 with *value set, or -1.
int getRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int *value,
                std::chrono::milliseconds timeout = kGetTimeout);

// Sends a set; switches do not confirm writes.
void setRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int value);

} // namespace kelv
