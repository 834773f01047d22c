/*
 * Reads the library's database totals and builds two waits on them, both timed on the steady clock
 * so that a change of the wall clock cannot stretch or cut a limit.
 */
#include "LibraryDatabases.h"

#include "kelvLib.h"

#include <thread>

namespace kelvtest {

int switchCount() {
    int n = 0;
    switchDatabaseGetTotalNumber(&n);
    return n;
}

int linkCount() {
    int n = 0;
    linkDatabaseGetTotalNumber(&n);
    return n;
}

bool eventually(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool helloUntilKnown(int count, int key, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        packetConstructorHello(key);
        // Each hello gets up to 500 ms to bring answers before the next goes out, so the last
        // round can end after the limit.
        if (eventually([count] { return switchCount() >= count; }, std::chrono::milliseconds(500)))
            return true;
    }
    return false;
}

} // namespace kelvtest
