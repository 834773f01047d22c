// The exported C interface: thin wrappers over the library's state.
#include "kelvLib.h"

#include "hexparse.h"
#include "library.h"
#include "register_ops.h"

#include <algorithm>
#include <thread>

using kelv::Library;
using kelv::Mac;

namespace {

Mac toMac(const unsigned char *bytes) {
    Mac mac{};
    if (bytes)
        std::copy_n(bytes, mac.size(), mac.begin());
    return mac;
}

// Loading the library lists the adapters and empties the databases.
__attribute__((constructor)) void loadLibrary() { Library::instance(); }

} // namespace

extern "C" {

int getAdapterNum(void) { return Library::instance().driver.adapterCount(); }

const char *getAdapterName(int index) { return Library::instance().driver.adapterName(index); }

int setAdapter(int index) { return Library::instance().setAdapter(index); }

int isDriveInit(void) { return Library::instance().initialised() ? 1 : 0; }

int opGetSwitchRegister(const unsigned char *mac, int authKey, int reg, int *value) {
    Library &lib = Library::instance();
    return kelv::getRegister(lib.driver, lib.pendingReads, toMac(mac), authKey, reg, value);
}

int opSetSwitchRegister(const unsigned char *mac, int authKey, int reg, int value) {
    Library &lib = Library::instance();
    kelv::setRegister(lib.driver, lib.pendingReads, toMac(mac), authKey, reg, value);
    return 0;
}

int packetConstructorHello(int authKey) {
    Library::instance().sendHelloCycle(authKey);
    return 0;
}

int packetConstructorGet(const unsigned char *mac, int authKey, int reg) {
    auto &driver = Library::instance().driver;
    driver.send(kelv::buildGet(toMac(mac), driver.station(), authKey, reg));
    std::this_thread::yield();
    return 0;
}

int packetConstructorSet(const unsigned char *mac, int authKey, int reg, int value) {
    Library &lib = Library::instance();
    kelv::setRegister(lib.driver, lib.pendingReads, toMac(mac), authKey, reg, value);
    return 0;
}

int switchDatabaseInit(void) {
    Library::instance().switches.clear();
    return 0;
}

int *switchDatabaseGetTotalNumber(int *count) {
    if (count)
        *count = Library::instance().switches.count();
    return count;
}

int switchDatabaseGetEntry(int index, unsigned char *mac, int *chipId, int *vendorId, int *age) {
    const auto entry = Library::instance().switches.entry(index);
    if (!entry)
        return -1;
    const auto &[record, seconds] = *entry;
    if (mac)
        std::copy(record.mac.begin(), record.mac.end(), mac);
    if (chipId)
        *chipId = record.chipId;
    if (vendorId)
        *vendorId = record.vendorId;
    if (age)
        *age = seconds;
    return seconds;
}

int *linkDatabaseGetTotalNumber(int *count) {
    if (count)
        *count = Library::instance().links.count();
    return count;
}

int linkDatabaseGetEntry(int index, unsigned char *downlinkMac, int *downlinkPort, unsigned char *uplinkMac,
                         int *uplinkPort, int *age) {
    const auto entry = Library::instance().links.entry(index);
    if (!entry)
        return -1;
    const auto &[record, seconds] = *entry;
    if (downlinkMac)
        std::copy(record.downlinkMac.begin(), record.downlinkMac.end(), downlinkMac);
    if (downlinkPort)
        *downlinkPort = record.downlinkPort;
    if (uplinkMac)
        std::copy(record.uplinkMac.begin(), record.uplinkMac.end(), uplinkMac);
    if (uplinkPort)
        *uplinkPort = record.uplinkPort;
    if (age)
        *age = seconds;
    return seconds;
}

int helloGeneratorSetHelloInterval(int seconds) { return Library::instance().hello.setInterval(seconds); }

int *helloGeneratorGetHelloInterval(int *seconds) {
    if (seconds)
        *seconds = Library::instance().hello.interval();
    return seconds;
}

int uiSetHelloInterval(int seconds) { return helloGeneratorSetHelloInterval(seconds); }

int helloGeneratorSetAuthKey(int authKey) { return Library::instance().hello.setAuthKey(authKey); }

int *helloGeneratorGetAuthKey(int *authKey) {
    if (authKey)
        *authKey = Library::instance().hello.authKey();
    return authKey;
}

int addUnitcast(const char *macText, int authKey) { return Library::instance().hello.unitcast().add(macText, authKey); }

int resetUnitcast(void) {
    Library::instance().hello.unitcast().reset();
    return 0;
}

int atoHexStr(const char *text, unsigned char *out, int count) { return kelv::atoHexStr(text, out, count); }

} // extern "C"
