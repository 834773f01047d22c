// The counters of switches as kelvctl reports them: the switch's running
// counters (what one reading gets) and, while watching, the 64-bit sums the
// MIB counter page keeps, as text, JSON or the text exposition format that
// monitoring systems collect.
#pragma once

#include "Inputs.h"
#include "Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct CounterValue {
    int kind = 0;                         // as the counter control register gives it
    std::optional<std::uint32_t> reading; // none when its read failed
    std::uint64_t sum = 0;                // since the first reading of the run
    std::optional<double> perSecond;      // since the previous reading
    std::uint64_t total = 0;              // the running counter carried to 64 bits across its wraps
    friend bool operator==(const CounterValue &, const CounterValue &) = default;
};

struct PortCounterValues {
    QString port;                         // "1" .. "24", "G1", "G2"
    std::array<CounterValue, 3> counters; // receive, transmit, third
    friend bool operator==(const PortCounterValues &, const PortCounterValues &) = default;
};

struct SwitchCounterValues {
    SwitchTarget target;
    QList<PortCounterValues> ports;
    QString error; // why the switch could not be read; empty when it was
};

// "bytes", "packets" (receive and transmit); "drops", "crcErrors",
// "collisions" (third); "unknown" for any other kind.
QString counterKindName(int slot, int kind);

// One object per switch, as in the JSON document of "counters".
QJsonObject countersJson(const SwitchCounterValues &values);
// The exporter's counter families (kelvMetrics), labels switch (MAC) and
// port: the running counters carried to 64 bits from the run's first reading.
std::vector<prometheus::MetricFamily> counterFamilies(const QList<SwitchCounterValues> &switches);
// The MIB counter page's columns, for the text; `sums` shows the sums
// instead of the readings.
ResultTable countersTable(const SwitchCounterValues &values, bool sums);
