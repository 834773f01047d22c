#include "CounterReport.h"

#include "Commands.h"

#include "core/status/PortCounterTable.h"

#include <QJsonArray>

namespace {

const char *const SlotKeys[] = {"rx", "tx", "third"};

struct Family {
    int slot;
    int kind;
    const char *name;
    const char *help;
};

const Family Families[] = {
    {0, MibCounter::Bytes, "kelv_port_received_bytes_total", "Bytes the port received."},
    {0, MibCounter::Packets, "kelv_port_received_packets_total", "Packets the port received."},
    {1, MibCounter::Bytes, "kelv_port_transmitted_bytes_total", "Bytes the port sent."},
    {1, MibCounter::Packets, "kelv_port_transmitted_packets_total", "Packets the port sent."},
    {2, MibCounter::Drops, "kelv_port_dropped_packets_total", "Packets the port dropped."},
    {2, MibCounter::CrcErrors, "kelv_port_crc_error_packets_total", "Packets the port received with a CRC error."},
    {2, MibCounter::Collisions, "kelv_port_collision_packets_total", "Collisions on the port."},
};

QString labelValue(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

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
            entry.insert(QLatin1String(SlotKeys[slot]),
                         QJsonObject{{QStringLiteral("kind"), counterKindName(slot, counter.kind)},
                                     {QStringLiteral("reading"),
                                      counter.reading ? QJsonValue(double(*counter.reading)) : QJsonValue()},
                                     {QStringLiteral("sum"), double(counter.sum)},
                                     {QStringLiteral("perSecond"),
                                      counter.perSecond ? QJsonValue(*counter.perSecond) : QJsonValue()}});
        }
        ports.append(entry);
    }
    object.insert(QStringLiteral("ports"), ports);
    return object;
}

QString prometheusText(const QList<SwitchCounterValues> &switches) {
    QString text;
    for (const Family &family : Families) {
        QString samples;
        for (const SwitchCounterValues &sw : switches)
            for (const PortCounterValues &port : sw.ports) {
                const CounterValue &counter = port.counters[size_t(family.slot)];
                if (counter.kind == family.kind && counter.reading)
                    samples += QStringLiteral("%1{switch=\"%2\",port=\"%3\"} %4\n")
                                   .arg(QLatin1String(family.name), labelValue(sw.target.mac.text()),
                                        labelValue(port.port))
                                   .arg(*counter.reading);
            }
        if (samples.isEmpty())
            continue;
        text += QStringLiteral("# HELP %1 %2 The switch's running 32-bit counter; it wraps.\n# TYPE %1 counter\n")
                    .arg(QLatin1String(family.name), QLatin1String(family.help)) +
                samples;
    }
    return text;
}

QString countersTable(const SwitchCounterValues &values, bool sums, const Output &output) {
    QStringList headers = mibCounterHeaders();
    if (!values.ports.isEmpty())
        headers[ThirdCounterColumn] = thirdCounterTitle(values.ports.constFirst().counters[2].kind);
    QList<QStringList> rows;
    for (const PortCounterValues &port : values.ports) {
        QStringList row{port.port};
        for (const CounterValue &counter : port.counters) {
            row.append(sums ? sumText(counter.sum)
                            : counter.reading ? QString::number(*counter.reading) : QStringLiteral("-"));
            row.append(counterUnitText(counter.kind));
        }
        rows.append(row);
    }
    return textTable(headers, rows, output);
}
