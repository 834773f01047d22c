#include "CounterReport.h"

#include "CommandTexts.h"

#include "CarriedCounter.h"
#include "SwitchMetrics.h"

#include "core/status/PortCounterTable.h"

#include <QJsonArray>

namespace {

const char *const SlotKeys[] = {"rx", "tx", "third"};

} // namespace

QString counterKindName(int slot, int kind) {
    if (slot < 2) {
        switch (kind) {
        case MibCounter::Bytes: return QStringLiteral("bytes");
        case MibCounter::Packets: return QStringLiteral("packets");
        }
    } else {
        switch (kind) {
        case MibCounter::Drops: return QStringLiteral("drops");
        case MibCounter::CrcErrors: return QStringLiteral("crcErrors");
        case MibCounter::Collisions: return QStringLiteral("collisions");
        }
    }
    return QStringLiteral("unknown");
}

QJsonObject countersJson(const SwitchCounterValues &values) {
    QJsonObject object = switchJson(values.target);
    object.insert(QStringLiteral("error"), values.error.isEmpty() ? QJsonValue() : QJsonValue(values.error));
    QJsonArray ports;
    for (const PortCounterValues &port : values.ports) {
        QJsonObject entry{{QStringLiteral("port"), port.port}};
        for (int slot = 0; slot < 3; ++slot) {
            const CounterValue &counter = port.counters[size_t(slot)];
            entry.insert(
                QLatin1String(SlotKeys[slot]),
                QJsonObject{
                    {QStringLiteral("kind"), counterKindName(slot, counter.kind)},
                    {QStringLiteral("reading"), counter.reading ? QJsonValue(double(*counter.reading)) : QJsonValue()},
                    {QStringLiteral("sum"), double(counter.sum)},
                    {QStringLiteral("perSecond"), counter.perSecond ? QJsonValue(*counter.perSecond) : QJsonValue()}});
        }
        ports.append(entry);
    }
    object.insert(QStringLiteral("ports"), ports);
    return object;
}

std::vector<prometheus::MetricFamily> counterFamilies(const QList<SwitchCounterValues> &switches) {
    std::vector<kelvmetrics::SwitchReadings> readings;
    for (const SwitchCounterValues &sw : switches) {
        kelvmetrics::SwitchReadings &entry = readings.emplace_back();
        entry.mac = sw.target.mac.text().toStdString();
        for (const PortCounterValues &port : sw.ports)
            for (int slot = 0; slot < CounterSlotCount; ++slot) {
                const CounterValue &counter = port.counters[size_t(slot)];
                if (const auto kind = metricKind(CounterSlot(slot), counter.kind); kind && counter.reading)
                    entry.counters.push_back({port.port.toStdString(), *kind, counter.total});
            }
    }
    kelvmetrics::FamilyChoice choice;
    choice.ports = choice.status = false;
    choice.switchLabel = true;
    return kelvmetrics::switchFamilies(readings, choice);
}

ResultTable countersTable(const SwitchCounterValues &values, bool sums) {
    QStringList headers = mibCounterHeaders();
    if (!values.ports.isEmpty())
        headers[ThirdCounterColumn] = thirdCounterTitle(values.ports.constFirst().counters[2].kind);
    ResultTable table;
    for (const QString &header : headers)
        table.columns.append({QString(), header});
    for (const PortCounterValues &port : values.ports) {
        QList<ResultCell> row{port.port};
        for (const CounterValue &counter : port.counters) {
            row.append(sums              ? sumText(counter.sum)
                       : counter.reading ? QString::number(*counter.reading)
                                         : QStringLiteral("-"));
            row.append(counterUnitText(counter.kind));
        }
        table.rows.append(row);
    }
    return table;
}
