#include "core/vlan/VlanTable.h"

#include "core/base/Clock.h"
#include "core/vlan/VlanRegisters.h"

#include <QRegularExpression>

using namespace VlanRegister;

namespace {

// Reads the member registers of an entry as chip bits.
RegisterValue readMembers(SwitchRegisters &registers, int entry) {
    const RegisterValue low = registers.read(memberLow(entry));
    if (!low)
        return low;
    const RegisterValue high = registers.read(memberHigh(entry));
    if (!high)
        return high;
    return PortSet::chipBitsOfRegisterPair(*low, *high);
}

// The first-time set-up of a table this program never touched.
RegisterStatus setUpTable(SwitchRegisters &registers, int system) {
    if (const RegisterStatus marked = registers.write(System, withBoundary(system | TableInitialisedBit, 0)); !marked)
        return marked;
    for (int k = 0; k < PvidRegisters; ++k)
        if (const RegisterStatus cleared = registers.write(PvidBase + k, 0); !cleared)
            return cleared;
    for (int e = FirstUserEntry; e <= LastEntry; ++e)
        if (const RegisterStatus cleared = clearVlanEntry(registers, e); !cleared)
            return cleared;
    return registerDone();
}

bool needsSetUp(int system) { return (system & (ControllerBit | TableInitialisedBit)) == 0; }

} // namespace

RegisterResult<VlanEntry> readVlanEntry(SwitchRegisters &registers, int entry) {
    const RegisterValue members = readMembers(registers, entry);
    if (!members)
        return members.error();
    const RegisterValue id = registers.read(vlanId(entry));
    if (!id)
        return id.error();
    return VlanEntry{entry, *members, *id & VlanIdMask};
}

namespace {
enum class SetUp { WhenUntouched, Never };

VlanListReading readUserEntries(SwitchRegisters &registers, const std::atomic<bool> &stopRequested, SetUp setUp) {
    VlanListReading reading;
    const RegisterValue system = registers.read(System);
    if (!system)
        return {{}, system.error()};
    int boundary = boundaryOf(*system);
    if (setUp == SetUp::WhenUntouched && needsSetUp(*system)) {
        if (const RegisterStatus done = setUpTable(registers, *system); !done)
            return {{}, done.error()};
        boundary = 0;
    }
    for (int e = FirstUserEntry; e <= lastUserEntry(boundary) && !stopRequested; ++e) {
        const RegisterValue members = readMembers(registers, e);
        if (!members) {
            reading.error = members.error();
            break;
        }
        if (*members == 0)
            continue;
        const RegisterValue id = registers.read(vlanId(e));
        if (!id) {
            reading.error = id.error();
            break;
        }
        reading.value.append({e, *members, *id & VlanIdMask});
    }
    return reading;
}
} // namespace

VlanListReading readVlanList(SwitchRegisters &registers, const std::atomic<bool> &stopRequested) {
    return readUserEntries(registers, stopRequested, SetUp::WhenUntouched);
}

VlanListReading readVlanListAsItIs(SwitchRegisters &registers, const std::atomic<bool> &stopRequested) {
    return readUserEntries(registers, stopRequested, SetUp::Never);
}

const QStringList &vlanListHeaders() {
    static const QStringList headers{QStringLiteral("Vlan No."), QStringLiteral("Port/Tag Base Vlan"),
                                     QStringLiteral("Vlan ID"), QStringLiteral("Port## (Vlan Member)")};
    return headers;
}

const QList<int> &vlanListWidthPercents() {
    static const QList<int> percents{12, 19, 12, 57}; // 80, 130, 80 and 400 pixels
    return percents;
}

QString vlanEntryText(int entry) { return QStringLiteral("Vlan%1").arg(entry); }

std::optional<int> vlanEntryOfText(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^Vlan(\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int entry = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(entry) : std::nullopt;
}

QString vlanMemberText(const PortSet &members, int portCount) {
    QStringList pieces;
    for (int u = 0; u < portCount && u < PortSet::MaxPorts; ++u)
        if (members.contains(u))
            pieces << (u < 24 ? QString::number(u + 1) : QStringLiteral("G%1").arg(u - 23));
    return pieces.join(QLatin1Char(','));
}

QStringList vlanRowTexts(const VlanEntry &entry, int variant, int portCount) {
    const bool tagBased = entry.vlanId != 0;
    return {vlanEntryText(entry.number), tagBased ? QStringLiteral("Tag Base Vlan") : QStringLiteral("Port Base Vlan"),
            tagBased ? QString::number(entry.vlanId) : QStringLiteral("NA"),
            vlanMemberText(PortSet::fromChipBits(entry.members, variant, portCount), portCount)};
}

RegisterResult<std::optional<int>> findFreeVlanEntry(SwitchRegisters &registers, Clock &clock) {
    for (int e = FirstUserEntry; e <= LastEntry; ++e) {
        if (e > FirstUserEntry)
            clock.yieldToUi();
        const RegisterValue low = registers.read(memberLow(e));
        if (!low)
            return low.error();
        if (PortSet::chipBitsOfRegisterPair(*low, 0) != 0)
            continue;
        const RegisterValue high = registers.read(memberHigh(e));
        if (!high)
            return high.error();
        if (PortSet::chipBitsOfRegisterPair(0, *high) == 0)
            return std::optional<int>(e);
    }
    return std::optional<int>();
}

RegisterStatus clearVlanEntry(SwitchRegisters &registers, int entry) {
    for (int reg : {memberLow(entry), memberHigh(entry), vlanId(entry)})
        if (const RegisterStatus cleared = registers.write(reg, 0); !cleared)
            return cleared;
    return registerDone();
}

PortSet firstPorts(int portCount) {
    PortSet ports;
    for (int u = 0; u < portCount; ++u)
        ports.set(u);
    return ports;
}

RegisterReading<VlanEntryShown> readVlanEntryShown(SwitchRegisters &registers, int entry, int variant, int portCount) {
    RegisterReading<VlanEntryShown> reading;
    const RegisterValue low = registers.read(memberLow(entry));
    if (!low)
        return {{}, low.error()};
    reading.value.members = PortSet::fromRegisterPair(*low, 0, variant, portCount);
    const RegisterValue high = registers.read(memberHigh(entry));
    if (!high) {
        reading.error = high.error();
        return reading;
    }
    // Only the bits of the switch's chip ports from 16 up count.
    if (portCount > 16)
        reading.value.members = reading.value.members | PortSet::fromRegisterPair(0, *high, variant, portCount);
    const RegisterValue id = registers.read(vlanId(entry));
    if (!id) {
        reading.error = id.error();
        return reading;
    }
    reading.value.vlanId = *id & VlanIdMask;
    return reading;
}

RegisterStatus writeVlanEntry(SwitchRegisters &registers, const VlanEntryChange &change) {
    const PortSet::RegisterPair members =
        (change.members & firstPorts(change.portCount)).registerPair(change.variant, change.portCount);
    for (const auto &[reg, value] :
         {std::pair{vlanId(change.entry), change.vlanId}, std::pair{memberLow(change.entry), members.low},
          std::pair{memberHigh(change.entry), members.high}})
        if (const RegisterStatus written = registers.write(reg, value); !written)
            return written;
    return registerDone();
}

std::optional<int> chosenVlanId(bool tagBased, const QString &vlanIdText) {
    if (!tagBased)
        return 0;
    bool ok = false;
    const qlonglong id = vlanIdText.trimmed().toLongLong(&ok, 10);
    if (!ok || id < 1 || id > MaxVlanId) // a negative number counts as too large
        return std::nullopt;
    return int(id);
}

QString emptyPortListText() { return QStringLiteral("port list can't be empty"); }

QString badVlanIdText() { return QStringLiteral("Please enter a vlan id 1~4095"); }
