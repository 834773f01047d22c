#include "core/switch/SwitchDirectory.h"

#include <kelvLib.h>

#include <atomic>

QList<DiscoveredSwitch> SwitchDirectory::switches() const {
    int count = 0;
    switchDatabaseGetTotalNumber(&count);
    QList<DiscoveredSwitch> found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiscoveredSwitch entry;
        if (switchDatabaseGetEntry(i, entry.mac.data(), &entry.chipId, &entry.vendorId, &entry.age) < 0)
            break; // the database cannot shrink; only a bad index fails
        found.append(entry);
    }
    return found;
}

QList<DiscoveredLink> SwitchDirectory::links() const {
    int count = 0;
    linkDatabaseGetTotalNumber(&count);
    QList<DiscoveredLink> found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiscoveredLink link;
        if (linkDatabaseGetEntry(i, link.down.data(), &link.downPort, link.up.data(), &link.upPort, &link.age) < 0)
            break;
        found.append(link);
    }
    return found;
}

namespace {
SwitchDirectory g_library;
std::atomic<SwitchDirectory *> g_current{&g_library};
} // namespace

SwitchDirectory &switchDirectory() { return *g_current.load(); }

SwitchDirectory *setSwitchDirectory(SwitchDirectory *directory) {
    SwitchDirectory *previous = g_current.exchange(directory ? directory : &g_library);
    return previous == &g_library ? nullptr : previous;
}
