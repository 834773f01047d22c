// What the Port Status page shows of each port, as values: its link, speed
// and duplex, flow control, port type, bandwidth codes and trunk group, read
// from the bandwidth pair registers, the trunk enable register, the port
// status pair registers and the gigabit interface register. The page's texts
// are made of them apart (PortStatusRows.h).
#pragma once

#include "core/switch/PortRegisterModel.h"
#include "core/switch/RegisterSeam.h"

#include <QList>

struct PortState {
    PortStatus status{0, false, false, false};
    int portType = PortRegister::PortTypeFastEthernet; // G1 and G2: the gigabit interface register's bit
    BandwidthCodes bandwidth{0, 0};
    TrunkGroup trunk;
    friend bool operator==(const PortState &, const PortState &) = default;
};

// The states of user ports 0..portCount-1 (24 or 26) under the port map
// `variant`, or the error of the first read that failed, which ends the reading.
RegisterResult<QList<PortState>> readPortStates(SwitchRegisters &registers, int portCount, int variant);
