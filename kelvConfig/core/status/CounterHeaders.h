// The MIB counter list's headers with the units in them: a counter column
// whose rows all show one unit is titled with it ("Rx Counter (bytes)",
// "Drop Count (packets)") and its unit column is not shown; a column whose
// rows show different units keeps its title and its unit column. Without
// rows no unit is known and the unit columns are not shown either.
#pragma once

#include "core/status/PortCounterTable.h"

#include <QList>
#include <QStringList>

struct CounterHeaders {
    QStringList texts;        // one per column of the list
    QList<int> hiddenColumns; // unit columns whose unit moved into the header
    friend bool operator==(const CounterHeaders &, const CounterHeaders &) = default;
};

// `titles`: the list's titles ("Rx Counter", ..., the third counter's);
// `rows`: the texts of the list, one per column.
CounterHeaders counterHeadersWithUnits(const QStringList &titles, const QList<QStringList> &rows);
