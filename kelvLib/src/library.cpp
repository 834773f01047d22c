#include "library.h"

#include "kelvLib.h"

#include <chrono>
#include <thread>

namespace kelv {

Library &Library::instance() {
    static Library library;
    return library;
}

Library::Library() : driver(ReplySinks{switches, links, pendingReads}), hello(KELV_DEFAULT_AUTH_KEY) {
    driver.setAdapterNames(listEthernetAdapters());
}

Library::~Library() {
    hello.stop();
    driver.stop();
}

int Library::setAdapter(int index) {
    std::lock_guard lock(setAdapterMutex_);
    if (driver.isOpen() || !driver.open(index))
        return -1;
    hello.start([this](int key) { sendHelloCycle(key); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    initialised_ = true;
    return 0;
}

void Library::sendHelloCycle(int broadcastKey) {
    if (!driver.isOpen())
        return;
    for (const Frame &frame : helloCycleFrames(driver.station(), broadcastKey, hello.unitcast().snapshot()))
        driver.send(frame);
}

} // namespace kelv
