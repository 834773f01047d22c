// The MIB counter list as a CSV file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The list as CSV: the header line, then one line per row. Fields holding a
// comma, a quote or a line break are quoted.
QString countersCsv(const QStringList &headers, const QList<QStringList> &rows);
