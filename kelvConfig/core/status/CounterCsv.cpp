#include "core/status/CounterCsv.h"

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
