#include "core/diag/FaultInformation.h"

#include "core/diag/DiagRegisters.h"
#include "core/switch/PortRegisterModel.h"

namespace {

constexpr int TrunkFaultBit = 1;
constexpr int LoopFaultBit = 2;
constexpr int GigaPhy1AbsentBit = 3;
constexpr int GigaPhy2AbsentBit = 4;
constexpr int FirstWarningBit = 5;

bool bitSet(int value, int bit) { return (value >> bit) & 1; }
QString passFail(bool fail) { return fail ? QStringLiteral("Fail") : QStringLiteral("Pass"); }
QString existence(bool absent) { return absent ? QStringLiteral("Not exist") : QStringLiteral("Exist"); }

} // namespace

QString trunkGroupWarningText(int groupBit, int variant) {
    const int group = groupBit + 1;
    if (group == PortRegister::TrunkGroupCount)
        return QStringLiteral("{port G1,G2}");
    QStringList numbers;
    for (int chipPort : trunkGroupChipPorts(group))
        numbers << QString::number(PortMap::chipToUser(variant, chipPort) + 1);
    return QStringLiteral("{port %1}").arg(numbers.join(QLatin1Char(',')));
}

FaultStatus FaultStatus::fromRegister(int value, int variant) {
    FaultStatus status{passFail(bitSet(value, TrunkFaultBit)),
                       passFail(bitSet(value, LoopFaultBit)),
                       existence(bitSet(value, GigaPhy1AbsentBit)),
                       existence(bitSet(value, GigaPhy2AbsentBit)),
                       {}};
    for (int g = 0; g < PortRegister::TrunkGroupCount; ++g)
        if (bitSet(value, FirstWarningBit + g))
            status.warningLines << QStringLiteral("Link warning ") + trunkGroupWarningText(g, variant);
    // A fault or PHY bit without a group warning leaves the list empty.
    if (value == 0)
        status.warningLines << QStringLiteral("none");
    return status;
}

FaultReading readFaults(SwitchRegisters &registers, const PortLayout &layout) {
    FaultReading reading;
    if (const RegisterValue status = registers.read(DiagRegister::FaultStatus))
        reading.status = FaultStatus::fromRegister(*status, layout.variant);
    if (const RegisterValue loops = registers.read(DiagRegister::LoopPorts))
        reading.loopPorts = PortSet::fromChipBits(*loops, layout.variant, layout.portCount);
    return reading;
}
