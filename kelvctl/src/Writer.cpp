/*
 * Turns a Result into text, JSON or Prometheus text, and a failure into a JSON document. writerOf
 * picks one of three shared, stateless writers by format. The text and JSON writers walk the parts
 * in order and skip the kinds that are not theirs, while the Prometheus writer looks only at the
 * metric families. Failures do nothing in the base class, and JsonWriter alone overrides that.
 */
#include "Writer.h"

#include "CommandTexts.h"
#include "ExitCode.h"
#include "Output.h"

#include "SwitchMetrics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Joins several lambdas into one object whose call operators overload each other, so std::visit
// picks the one for the part's type. A kind of part that no lambda accepts fails to compile, so
// the visits below must be extended with it.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

QString tableText(const ResultTable &table, const Output &output) {
    // Maps text columns to table columns: with headers "", "A", "B" it holds 1 and 2, so text
    // column 0 shows cell 1.
    QList<qsizetype> shown;
    QStringList headers;
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        if (!table.columns[c].header.isEmpty()) {
            shown.append(c);
            headers.append(table.columns[c].header);
        }
    QList<QStringList> rows;
    for (const QList<ResultCell> &cells : table.rows) {
        QStringList row;
        for (qsizetype c : shown)
            row.append(c < cells.size() ? cells[c].text : QString());
        rows.append(row);
    }
    // The callback gets positions in the text table, so the column goes back through `shown` to
    // find the cell's colour. A column or cell that does not exist gets no colour.
    return textTable(headers, rows, output, [&](int row, int column) {
        const QList<ResultCell> &cells = table.rows[row];
        const qsizetype c = shown.value(column, -1);
        return c >= 0 && c < cells.size() ? cells[c].colour : Output::Colour::None;
    });
}

QJsonArray tableJson(const ResultTable &table) {
    QJsonArray list;
    for (const QList<ResultCell> &cells : table.rows) {
        QJsonObject object;
        // Stops at the shorter of columns and cells, so a short row leaves its last keys out of
        // the object instead of setting them to null.
        for (qsizetype c = 0; c < table.columns.size() && c < cells.size(); ++c)
            if (!table.columns[c].key.isEmpty())
                object.insert(table.columns[c].key, cells[c].value);
        list.append(object);
    }
    return list;
}

class TextWriter : public Writer {
public:
    void write(Output &output, const Result &result) const override { output.write(resultText(result, output)); }
};

// {"error": {"command", "exitCode", "message", "operation", "register",
// "switch", "value"}}: every key always there, null where the failure has
// no such part.
QJsonDocument errorDocument(const CommandFailure &failure, const QString &command) {
    const std::optional<RegisterError> &reg = failure.registerError;
    // Both arguments are evaluated before the call, so orNull cannot protect a dereference. That
    // is why the expressions below test `reg` and `failure.target` themselves. The value is null
    // for a read, and otherwise unsigned, so -1 goes out as 4294967295.
    const auto orNull = [](bool given, const QJsonValue &value) { return given ? value : QJsonValue(); };
    return QJsonDocument(QJsonObject{
        {QStringLiteral("error"),
         QJsonObject{{QStringLiteral("command"), orNull(!command.isEmpty(), command)},
                     {QStringLiteral("exitCode"), int(failure.code)},
                     {QStringLiteral("message"), failure.message},
                     {QStringLiteral("operation"),
                      orNull(reg.has_value(),
                             reg && reg->op == RegisterOp::Read ? QStringLiteral("read") : QStringLiteral("write"))},
                     {QStringLiteral("register"), orNull(reg.has_value(), reg ? registerText(reg->reg) : QString())},
                     {QStringLiteral("switch"),
                      orNull(failure.target.has_value(), failure.target ? switchJson(*failure.target) : QJsonObject())},
                     {QStringLiteral("value"),
                      orNull(reg && reg->op != RegisterOp::Read, reg ? double(std::uint32_t(reg->value)) : 0.0)}}}});
}

class JsonWriter : public Writer {
public:
    void write(Output &output, const Result &result) const override {
        // Fields and tables share this one object, so a later part with the same key replaces the
        // earlier one.
        QJsonObject document;
        for (const Result::Part &part : result.parts())
            std::visit(Overloaded{[&](const Result::Field &field) { document.insert(field.key, field.value); },
                                  [&](const ResultTable &table) {
                                      if (!table.key.isEmpty())
                                          document.insert(table.key, tableJson(table));
                                  },
                                  [](const Result::Line &) {}, [](const Result::Text &) {}},
                       part);
        output.writeJson(QJsonDocument(document), result.isOneLine());
    }

    // A run that wrote its result already keeps it as its one document.
    void writeFailure(Output &output, const CommandFailure &failure, const QString &command) const override {
        if (!output.resultWritten())
            output.writeJson(errorDocument(failure, command));
    }
};

class PrometheusWriter : public Writer {
public:
    void write(Output &output, const Result &result) const override {
        output.write(QString::fromStdString(kelvmetrics::exposition(result.families())));
    }
};

} // namespace

// The default for formats whose failures add nothing to the result output.
void Writer::writeFailure(Output &, const CommandFailure &, const QString &) const {}

const Writer &writerOf(Format format) {
    static const TextWriter text;
    static const JsonWriter json;
    static const PrometheusWriter prometheus;
    switch (format) {
    case Format::Json: return json;
    case Format::Prometheus: return prometheus;
    // Text leaves the switch and is returned at the end, so the function has a result on every
    // path.
    case Format::Text: break;
    }
    return text;
}

QString resultText(const Result &result, const Output &output) {
    QString text;
    for (const Result::Part &part : result.parts())
        std::visit(Overloaded{[](const Result::Field &) {},
                              [&](const ResultTable &table) {
                                  // A table with no column header at all is left out, so a table
                                  // meant for JSON only adds nothing here.
                                  if (table.inText())
                                      text += tableText(table, output);
                              },
                              [&](const Result::Line &line) {
                                  // The newline is added after colouring, so it stays outside the
                                  // coloured part.
                                  text += output.coloured(line.text, line.colour) + QLatin1Char('\n');
                              },
                              [&](const Result::Text &raw) { text += raw.text; }},
                   part);
    return text;
}
