// The VLAN table as the user sees it: the list of user entries (refreshed
// on a worker, set up the first time the table is found untouched), the
// free-entry search of Add, the Config Vlan dialog's reading, checks and
// writes, and Delete.
#pragma once

#include "core/switch/PortSet.h"
#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class Clock;

// One entry of the table as read from the switch.
struct VlanEntry {
    int number = 0;  // 0..31
    int members = 0; // chip bits
    int vlanId = 0;  // 0: a port-based VLAN
    bool inUse() const { return members != 0; }
    friend bool operator==(const VlanEntry &, const VlanEntry &) = default;
};

// Reads an entry's member registers, then its VLAN ID.
RegisterResult<VlanEntry> readVlanEntry(SwitchRegisters &registers, int entry);

// The list refresh: the user entries in use, in entry order, and the failure
// that ended the reading (the entries read before it are kept). A switch
// without its own controller whose table this program never set up (bits 1
// and 6 of the system register clear) is set up first: the table marked as
// set up with no overlap boundary, every PVID index and entries 1-31
// cleared (entry 0 is left alone). A stop request ends the reading between
// entries.
using VlanListReading = RegisterReading<QList<VlanEntry>>;
VlanListReading readVlanList(SwitchRegisters &registers, const std::atomic<bool> &stopRequested);
// The same list as the registers hold it, setting nothing up: for a tool
// that only looks (an untouched table lists what its registers hold).
VlanListReading readVlanListAsItIs(SwitchRegisters &registers, const std::atomic<bool> &stopRequested);

namespace VlanListColumn {
enum : int { Number = 0, Kind, VlanId, Members, Count };
}
const QStringList &vlanListHeaders();
const QList<int> &vlanListWidthPercents();

// "Vlan%d"
QString vlanEntryText(int entry);
// The entry number of a list row's first column: the digits after "Vlan".
std::optional<int> vlanEntryOfText(const QString &text);
// The member text of a switch's first portCount user ports: "1,2,3,G2".
QString vlanMemberText(const PortSet &members, int portCount);
// A list row: "Vlan%d", the kind, the VLAN ID or "NA", the members, with the
// chip bits turned into user ports by the switch's port map.
QStringList vlanRowTexts(const VlanEntry &entry, int variant, int portCount);

// Add's search: the first entry 1..31 whose member registers are both clear
// (its VLAN ID is not looked at), or nothing when every entry is in use.
// The window is painted between entries.
RegisterResult<std::optional<int>> findFreeVlanEntry(SwitchRegisters &registers, Clock &clock);

// Delete: zero to the entry's member registers and VLAN ID, in that order.
RegisterStatus clearVlanEntry(SwitchRegisters &registers, int entry);

// The first portCount user ports: the boxes the Config Vlan dialog counts.
PortSet firstPorts(int portCount);

// What the Config Vlan dialog shows of an entry: the members read so far and
// the VLAN ID once it was read. The reading stops at the first failure.
struct VlanEntryShown {
    PortSet members;
    std::optional<int> vlanId;
};
RegisterReading<VlanEntryShown> readVlanEntryShown(SwitchRegisters &registers, int entry, int variant, int portCount);

// What the dialog's OK writes.
struct VlanEntryChange {
    int entry = 0;
    PortSet members; // the ticked boxes of the switch's ports
    int vlanId = 0;  // 0: port-based
    int variant = 0;
    int portCount = 0;
};
// The VLAN ID, then the two member registers (bits of ports the switch does
// not have stay 0). The first failure ends it.
RegisterStatus writeVlanEntry(SwitchRegisters &registers, const VlanEntryChange &change);

// The ID OK writes: 0 for a port-based VLAN; for a tag-based one the edit's
// signed decimal number when it is 1..4095, else nothing.
std::optional<int> chosenVlanId(bool tagBased, const QString &vlanIdText);

// The dialog's refusals.
QString emptyPortListText(); // "port list can't be empty"
QString badVlanIdText();     // "Please enter a vlan id 1~4095"
