// Save Vlan: turns the user's VLANs into what the chip forwards by. Every
// chip port gets a PVID index: the first port-based VLAN that holds it, or,
// for a port in several port-based VLANs, an overlap entry holding their
// union (overlap entries are numbered down from 31; the overlap boundary
// below them tells the list where the user's entries end). Ports in no VLAN
// form the default entry 0.
//
// Three steps: read what the plan needs, plan (a pure function), write the
// plan. A plan that would put an overlap entry where a user VLAN is is
// refused, and nothing is written.
#pragma once

#include "core/switch/RegisterSeam.h"
#include "core/vlan/VlanRegisters.h"

#include <QList>
#include <QString>

#include <array>

// What the plan starts from, as read from the switch.
struct SaveVlanInput {
    int boundary = 0; // the overlap boundary held in the system register
    // Chip bits and VLAN ID of the user entries 1..N (N: the boundary, or 31
    // without one); entries above N are not read and stay 0.
    std::array<int, VlanRegister::Entries> members{};
    std::array<int, VlanRegister::Entries> vlanIds{};
};

// Reads the system register, then the member registers of each user entry
// and the VLAN ID of each one in use.
RegisterResult<SaveVlanInput> readSaveVlanInput(SwitchRegisters &registers);

// One write of a plan: the whole register, or only `bits` of it, the other
// bits read first and kept.
struct VlanWrite {
    static constexpr int WholeRegister = -1;
    int reg = 0;
    int value = 0;
    int bits = WholeRegister;
    friend bool operator==(const VlanWrite &, const VlanWrite &) = default;
};

struct OverlapEntry {
    int entry = 0;
    int members = 0; // chip bits
    friend bool operator==(const OverlapEntry &, const OverlapEntry &) = default;
};

struct SaveVlanPlan {
    // Port-based entries inside another one (of two equal ones the lower):
    // left out of the PVIDs, kept in the switch.
    QList<int> dropped;
    QList<OverlapEntry> overlaps;                     // in the order they were made
    std::array<int, VlanRegister::ChipPorts> pvids{}; // by chip port
    int defaultMembers = 0;                           // entry 0, chip bits
    int boundary = 0;                                 // the boundary the plan sets
    // User entries in use that an overlap entry would take; a plan with any
    // is refused and has no writes.
    QList<int> collisions;
    QList<VlanWrite> writes; // in order
    bool refused() const { return !collisions.isEmpty(); }
};

// The whole plan:
// 1. nested port-based entries are dropped: for each entry i, the first
//    other entry j below the last user entry that is port-based, in use and
//    holds all of i's ports;
// 2. the union of all user entries (the last one too) leaves the default
//    entry the ports in no VLAN;
// 3. per chip port, the port-based entries that hold it; a port in several
//    gets an overlap entry holding their union (one per distinct union);
// 4. writes: old overlap entries cleared, the 13 PVID registers, the new
//    overlap entries, the boundary (set when there are overlap entries,
//    cleared when there were before and are no more), the default entry.
SaveVlanPlan planSaveVlan(const SaveVlanInput &input);

// Writes the plan in order; the first failure ends it (what was written
// before stays in the switch).
RegisterStatus writeSaveVlanPlan(SwitchRegisters &registers, const SaveVlanPlan &plan);

// Reads, plans and, unless the plan is refused, writes.
RegisterResult<SaveVlanPlan> saveVlan(SwitchRegisters &registers);

// The messages of Save Vlan.
QString saveVlanDoneText();    // "Save vlan ok!!"
QString saveVlanDoneCaption(); // "Success"
QString saveVlanFailedText();  // "set/get register error"
// Names the user entries an overlap entry would take.
QString saveVlanCollisionText(const QList<int> &collisions);
