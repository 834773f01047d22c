#include "core/vlan/SaveVlan.h"

#include "core/switch/PortSet.h"

#include <QStringList>

using namespace VlanRegister;

namespace {

constexpr int AllChipPorts = (1 << ChipPorts) - 1;

bool isSubset(int inner, int outer) { return (inner & ~outer) == 0; }

void appendEntryWrites(QList<VlanWrite> &writes, int entry, int members, int id) {
    const PortSet::RegisterPair pair = PortSet::registerPairOfChipBits(members);
    writes.append({memberLow(entry), pair.low});
    writes.append({memberHigh(entry), pair.high});
    writes.append({vlanId(entry), id});
}

} // namespace

RegisterResult<SaveVlanInput> readSaveVlanInput(SwitchRegisters &registers) {
    const RegisterValue system = registers.read(System);
    if (!system)
        return system.error();
    SaveVlanInput input;
    input.boundary = boundaryOf(*system);
    for (int e = FirstUserEntry; e <= lastUserEntry(input.boundary); ++e) {
        const RegisterValue low = registers.read(memberLow(e));
        if (!low)
            return low.error();
        const RegisterValue high = registers.read(memberHigh(e));
        if (!high)
            return high.error();
        input.members[size_t(e)] = PortSet::chipBitsOfRegisterPair(*low, *high);
        if (input.members[size_t(e)] == 0)
            continue;
        const RegisterValue id = registers.read(vlanId(e));
        if (!id)
            return id.error();
        input.vlanIds[size_t(e)] = *id & VlanIdMask;
    }
    return input;
}

SaveVlanPlan planSaveVlan(const SaveVlanInput &input) {
    SaveVlanPlan plan;
    const int last = lastUserEntry(input.boundary);
    std::array<int, Entries> members{}; // the working sets; overlap entries go in above the boundary
    std::array<int, Entries> ids{};
    for (int e = FirstUserEntry; e <= last; ++e) {
        members[size_t(e)] = input.members[size_t(e)] & AllChipPorts;
        ids[size_t(e)] = input.vlanIds[size_t(e)];
    }
    const auto portBased = [&](int e) { return members[size_t(e)] != 0 && ids[size_t(e)] == 0; };

    // Nested port-based entries give no PVID; the last user entry is never
    // taken as the one they nest in.
    for (int i = FirstUserEntry; i <= last; ++i) {
        if (!portBased(i))
            continue;
        for (int j = FirstUserEntry; j < last; ++j)
            if (j != i && portBased(j) && isSubset(members[size_t(i)], members[size_t(j)])) {
                members[size_t(i)] = 0;
                plan.dropped.append(i);
                break;
            }
    }

    if (input.boundary > 0)
        for (int e = input.boundary + 1; e <= LastEntry; ++e)
            appendEntryWrites(plan.writes, e, 0, 0);

    // Every port of a user VLAN, the last one included: a port that only
    // the last VLAN holds must stay out of the default entry too, or ports
    // in no VLAN would reach it.
    int inSomeVlan = 0;
    for (int e = FirstUserEntry; e <= last; ++e)
        inSomeVlan |= members[size_t(e)];

    int boundary = 0; // running: the overlap entries made so far are boundary+1..31
    for (int port = 0; port < ChipPorts; ++port) {
        int count = 0;
        int holders = 0; // the union of the port-based entries that hold the port
        for (int e = FirstUserEntry; e <= last; ++e) {
            if (!portBased(e))
                continue;
            // The entry at the boundary is still a user entry: only the
            // overlap entries above it are left out.
            if (boundary > 0 && e > boundary)
                break;
            if (!((members[size_t(e)] >> port) & 1))
                continue;
            int &pvid = plan.pvids[size_t(port)];
            if (pvid == 0)
                pvid = e;
            ++count;
            holders |= members[size_t(e)];
        }
        if (count < 2)
            continue;
        int overlap = 0;
        if (boundary > 0)
            for (int e = boundary + 1; e <= LastEntry && overlap == 0; ++e)
                if (members[size_t(e)] == holders)
                    overlap = e;
        if (overlap == 0) {
            boundary = boundary == 0 ? LastEntry - 1 : boundary - 1;
            overlap = boundary + 1;
            if (overlap <= last && input.members[size_t(overlap)] != 0)
                plan.collisions.append(overlap);
            members[size_t(overlap)] = holders;
            ids[size_t(overlap)] = 0;
            plan.overlaps.append({overlap, holders});
        }
        plan.pvids[size_t(port)] = overlap;
    }
    plan.boundary = boundary;
    plan.defaultMembers = ~inSomeVlan & AllChipPorts;
    if (plan.refused()) {
        plan.writes.clear();
        return plan;
    }

    for (int k = 0; k < PvidRegisters; ++k)
        plan.writes.append({PvidBase + k, pvidPair(plan.pvids[size_t(2 * k)], plan.pvids[size_t(2 * k + 1)])});
    for (int e = boundary + 1; boundary > 0 && e <= LastEntry; ++e)
        appendEntryWrites(plan.writes, e, members[size_t(e)], 0);
    // Without overlap entries the boundary goes back to 0, so that the list
    // and the next save see every user entry again.
    if (boundary > 0 || input.boundary > 0)
        plan.writes.append({System, withBoundary(0, boundary), BoundaryMask});
    appendEntryWrites(plan.writes, 0, plan.defaultMembers, 0);
    return plan;
}

RegisterStatus writeSaveVlanPlan(SwitchRegisters &registers, const SaveVlanPlan &plan) {
    for (const VlanWrite &write : plan.writes) {
        const RegisterStatus written = write.bits == VlanWrite::WholeRegister
                                           ? registers.write(write.reg, write.value)
                                           : registers.modify(write.reg, [&](int value) {
                                                 return (value & ~write.bits) | (write.value & write.bits);
                                             });
        if (!written)
            return written;
    }
    return registerDone();
}

RegisterResult<SaveVlanPlan> saveVlan(SwitchRegisters &registers) {
    const RegisterResult<SaveVlanInput> input = readSaveVlanInput(registers);
    if (!input)
        return input.error();
    SaveVlanPlan plan = planSaveVlan(*input);
    if (!plan.refused())
        if (const RegisterStatus written = writeSaveVlanPlan(registers, plan); !written)
            return written.error();
    return plan;
}

QString saveVlanDoneText() { return QStringLiteral("Save vlan ok!!"); }

QString saveVlanDoneCaption() { return QStringLiteral("Success"); }

QString saveVlanFailedText() { return QStringLiteral("set/get register error"); }

QString saveVlanCollisionText(const QList<int> &collisions) {
    QStringList names;
    for (int entry : collisions)
        names << QStringLiteral("Vlan%1").arg(entry);
    return QStringLiteral("Save Vlan needs %1 for ports that are in more than one port base vlan, but %2 in "
                          "use. Nothing was saved: delete or move %3, then save again.")
        .arg(names.join(QStringLiteral(", ")),
             collisions.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
             collisions.size() == 1 ? QStringLiteral("that vlan") : QStringLiteral("those vlans"));
}
