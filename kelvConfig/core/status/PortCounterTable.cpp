#include "core/status/PortCounterTable.h"

#include "core/status/CounterKinds.h"

#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"

#include <QFile>
#include <QSaveFile>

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

CounterAccumulator::Sample CounterAccumulator::add(int port, CounterSlot slot, std::uint32_t reading,
                                                   Clock::TimePoint now, bool utilisationSample) {
    State &state = at(port, slot);
    Sample sample;
    if (state.sum == 0 && state.last == 0) {
        sample.baseline = true;
    } else {
        // Unsigned 32-bit subtraction is the difference across one wrap as well.
        sample.difference = std::uint32_t(reading - state.last);
        state.sum += sample.difference;
    }
    state.last = reading;
    sample.sum = state.sum;
    if (state.readTime && !sample.baseline)
        sample.secondsSinceReading = std::chrono::duration<double>(now - *state.readTime).count();
    state.readTime = now;
    if (utilisationSample) {
        // None for a counter never sampled: its utilisation shows 0.
        sample.secondsSinceSample =
            state.sampleTime ? std::chrono::duration_cast<std::chrono::seconds>(now - *state.sampleTime).count()
                             : std::optional<std::int64_t>();
        state.sampleTime = now;
    }
    return sample;
}

void CounterAccumulator::readFailed(int port, CounterSlot slot) {
    if (slot == CounterSlot::Third)
        return;
    State &state = at(port, slot);
    state.sum = 0;
    state.last = 0;
    state.readTime.reset();
}

void CounterAccumulator::clear(int portCount) {
    for (int port = 0; port < std::min(portCount, MaxPorts); ++port)
        for (State &state : states_[size_t(port)]) {
            state.sum = 0;
            state.last = 0;
            state.readTime.reset();
        }
}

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

RegisterStatus fillPortRateTable(SwitchRegisters &registers, int portCount, int variant, PortRates &rates) {
    const int ports = clampPorts(portCount);
    // The counter polling reads the shared table meanwhile.
    PortRatesUpdate update(rates);
    for (int u = 0; u < ports; ++u) {
        const int c = PortMap::userToChip(variant, u);
        const RegisterValue value = registers.read(PortRegister::BandwidthControlBase + c / 2);
        if (!value)
            return value.error();
        const BandwidthCodes codes = decodeBandwidth(*value, 8 * (c % 2));
        update.setLimits(size_t(u), codes.rx, codes.tx);
    }
    for (int u = 0; u < ports; ++u) {
        if (update.limitsBoth(size_t(u)))
            continue;
        const int c = PortMap::userToChip(variant, u);
        const RegisterValue value = registers.read(PortRegister::PortStatusBase + c / 2);
        if (!value)
            return value.error();
        update.setLinkRate(size_t(u), 100 + decodePortStatus(*value, 8 * (c % 2)).speedCode);
    }
    return registerDone();
}

namespace {
QString csvField(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
QString csvLine(const QStringList &fields) {
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}
} // namespace

QString countersCsv(const QStringList &headers, const QList<QStringList> &rows) {
    QString csv = csvLine(headers);
    for (const QStringList &row : rows)
        csv += csvLine(row);
    return csv;
}

void TrafficHistory::add(int port, const Point &point) {
    if (port < 0 || port >= MaxPorts)
        return;
    QList<Point> &points = points_[size_t(port)];
    points.append(point);
    while (!points.isEmpty() && points.first().seconds < point.seconds - window_)
        points.removeFirst();
}

void TrafficHistory::clear() {
    for (QList<Point> &points : points_)
        points.clear();
}

std::optional<QString> writeTextFile(const QString &path, const QString &text) {
    // A failed write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return file.errorString();
    file.write(text.toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
