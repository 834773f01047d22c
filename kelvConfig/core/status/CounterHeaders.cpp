#include "core/status/CounterHeaders.h"

#include <optional>

namespace {
// The one unit every row shows in `column`; none when they differ.
std::optional<QString> commonUnit(const QList<QStringList> &rows, int column) {
    std::optional<QString> unit;
    for (const QStringList &row : rows) {
        const QString text = row.value(column);
        if (unit && *unit != text)
            return std::nullopt;
        unit = text;
    }
    return unit;
}
} // namespace

CounterHeaders counterHeadersWithUnits(const QStringList &titles, const QList<QStringList> &rows) {
    CounterHeaders headers{titles, {}};
    for (CounterSlot slot : {CounterSlot::Rx, CounterSlot::Tx, CounterSlot::Third}) {
        const int value = valueColumn(slot);
        const int unitColumn = value + 1; // each counter's unit follows it
        if (unitColumn >= titles.size())
            continue;
        if (rows.isEmpty()) {
            headers.hiddenColumns.append(unitColumn);
            continue;
        }
        const std::optional<QString> unit = commonUnit(rows, unitColumn);
        if (!unit)
            continue;
        headers.texts[value] = QStringLiteral("%1 (%2)").arg(titles.value(value), *unit);
        headers.hiddenColumns.append(unitColumn);
    }
    return headers;
}
