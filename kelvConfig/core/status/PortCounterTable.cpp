#include "core/status/PortCounterTable.h"

#include "core/status/CounterKinds.h"

#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"

#include <algorithm>

using namespace MibCounter;

int counterRegister(CounterSlot slot, int chipPort) {
    switch (slot) {
    case CounterSlot::Rx: return RxCounterBase + chipPort;
    case CounterSlot::Tx: return TxCounterBase + chipPort;
    case CounterSlot::Third: break;
    }
    return ThirdCounterBase + chipPort;
}

int valueColumn(CounterSlot slot) { return RxCounterColumn + 2 * int(slot); }

const QStringList &mibCounterHeaders() {
    static const QStringList headers{QStringLiteral("Port"),         QStringLiteral("Rx Counter"),
                                     QStringLiteral("Rx unit"),      QStringLiteral("Tx Counter"),
                                     QStringLiteral("Tx unit"),      QStringLiteral("Drop Count"),
                                     QStringLiteral("unit(packets)")};
    return headers;
}

const QList<int> &mibCounterWidths() {
    static const QList<int> widths{80, 80, 80, 80, 80, 120, 160};
    return widths;
}

QString thirdCounterTitle(int kind) {
    switch (kind) {
    case CrcErrors: return QStringLiteral("CRC Error Count");
    case Collisions: return QStringLiteral("Collision Count");
    default: return QStringLiteral("Drop Count");
    }
}

QString counterUnitText(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("bytes");
    case 1: return QStringLiteral("packets");
    case 2: return QStringLiteral("CRC error packet count");
    case 3: return QStringLiteral("Collision packet count");
    default: return QStringLiteral("error");
    }
}

std::optional<double> rateKbps(int rateCode) {
    switch (rateCode) {
    case 1: return 128;
    case 2: return 256;
    case 3: return 512;
    case 4: return 1024;
    case 5: return 2048;
    case 6: return 4096;
    case 7: return 8192;
    case 100: return 10 * 1024;
    case 101: return 100 * 1024;
    case 102: return 1000 * 1024; // our choice: gigabit ports get a utilisation as well
    default: return std::nullopt;
    }
}

double utilisationPercent(std::uint64_t difference, std::int64_t seconds, std::optional<double> rate) {
    if (seconds <= 0 || !rate)
        return 0.0;
    // bytes * 8 bit * 100 % / (seconds * rate * 1024 bit/s) = bytes * 0.78125 / (seconds * rate)
    const double percent = double(difference) * 0.78125 / (double(seconds) * *rate);
    return std::min(percent, 100.0);
}

QString utilisationText(double percent) { return QString::asprintf("%.4f", percent); }

QString sumText(std::uint64_t sum) { return QString::number(quint64(sum)); }

namespace {
int clampPorts(int portCount) { return std::clamp(portCount, 0, MaxPorts); }
} // namespace

RegisterReading<CounterList> readCounterList(SwitchRegisters &registers, int portCount, int variant, bool utilisation) {
    const RegisterReading<QList<PortCounterKinds>> kinds = readCounterKinds(registers, portCount, variant);
    RegisterReading<CounterList> result;
    result.error = kinds.error;
    const QString zero = QStringLiteral("0");
    auto unit = [&](int kind) { return utilisation ? UtilisationUnit : counterUnitText(kind); };
    for (qsizetype u = 0; u < kinds.value.size(); ++u) {
        const PortCounterKinds &port = kinds.value[u];
        if (u == 0)
            result.value.thirdTitle = thirdCounterTitle(port.of(CounterSlot::Third));
        result.value.rows.append({portLabel(int(u)), zero, unit(port.of(CounterSlot::Rx)), zero,
                                  unit(port.of(CounterSlot::Tx)), zero, unit(port.of(CounterSlot::Third))});
    }
    return result;
}

RegisterStatus writeCounterKinds(SwitchRegisters &registers, int portCount, int countKind, int thirdKind) {
    const int v = (countKind & 3) | (countKind & 3) << 2 | (thirdKind & 3) << 4;
    for (int k = 0; k < clampPorts(portCount) / 2; ++k) {
        if (const RegisterStatus status = registers.write(ControlBase + k, v | v << 6); !status)
            return status;
    }
    return registerDone();
}

RegisterStatus writeThirdCounterKind(SwitchRegisters &registers, int portCount, int thirdKind) {
    constexpr int ThirdKindBits = 0x3 << 4 | 0x3 << 10;
    const int kind = thirdKind & 3;
    for (int k = 0; k < clampPorts(portCount) / 2; ++k) {
        const RegisterStatus status = registers.modify(
            ControlBase + k, [kind](int value) { return (value & ~ThirdKindBits) | kind << 4 | kind << 10; });
        if (!status)
            return status;
    }
    return registerDone();
}
