/*
 * Builds a result by chained calls: each one appends a part or sets a property and returns the
 * same object, and the writers later see the parts in call order.
 */
#include "Result.h"

#include <algorithm>

QList<ResultColumn> resultColumns(const QStringList &keys, const QStringList &headers) {
    QList<ResultColumn> columns;
    // With fewer headers than keys, the remaining columns get an empty header and stay out of the
    // text; surplus headers are ignored.
    for (qsizetype c = 0; c < keys.size(); ++c)
        columns.append({keys[c], headers.value(c)});
    return columns;
}

bool ResultTable::inText() const {
    return std::any_of(columns.begin(), columns.end(), [](const ResultColumn &c) { return !c.header.isEmpty(); });
}

Result &Result::field(const QString &key, const QJsonValue &value) {
    parts_.append(Field{key, value});
    return *this;
}

Result &Result::table(ResultTable table) {
    parts_.append(std::move(table));
    return *this;
}

Result &Result::line(const QString &text, Output::Colour colour) {
    parts_.append(Line{text, colour});
    return *this;
}

Result &Result::text(const QString &text) {
    parts_.append(Text{text});
    return *this;
}

Result &Result::metrics(std::vector<prometheus::MetricFamily> families) {
    families_ = std::move(families);
    return *this;
}

Result &Result::oneLine() {
    oneLine_ = true;
    return *this;
}
