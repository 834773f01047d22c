#include "databases.h"

namespace kelv {

void SwitchDatabase::insert(const Mac &mac, int chipId, int vendorId) {
    upsert(SwitchRecord{mac, chipId, vendorId, 0}, [&](SwitchRecord &r) {
        r.chipId = chipId;
        r.vendorId = vendorId;
    });
}

void LinkDatabase::insert(const Mac &downlinkMac, int downlinkPort, const Mac &uplinkMac, int uplinkPort) {
    // The key is the uplink side; the latest reporter of that port wins.
    upsert(LinkRecord{uplinkMac, uplinkPort, downlinkMac, downlinkPort, 0}, [&](LinkRecord &r) {
        r.downlinkMac = downlinkMac;
        r.downlinkPort = downlinkPort;
    });
}

} // namespace kelv
