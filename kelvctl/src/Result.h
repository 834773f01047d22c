// What a command found, as values, for the run's writer (Writer.h) to show
// as text, as JSON or as Prometheus text: no command asks which.
//
// A result is a list of parts in order. Fields go into the JSON document
// only; lines and raw text into the text only; a table is a list of
// objects in JSON (the columns with a key) and a table in the text (the
// columns with a header); metric families are the Prometheus text.
#pragma once

#include "Output.h"

#include <prometheus/metric_family.h>

#include <QJsonValue>
#include <QList>
#include <QString>

#include <variant>
#include <vector>

struct ResultCell {
    QJsonValue value; // in JSON
    QString text;     // in the text table
    Output::Colour colour = Output::Colour::None;

    ResultCell(const QString &both) : value(both), text(both) {} // NOLINT: a text is a cell
    ResultCell(const QJsonValue &json, const QString &shown, Output::Colour c = Output::Colour::None)
        : value(json), text(shown), colour(c) {}
};

struct ResultColumn {
    QString key;    // the JSON key; empty: the text only
    QString header; // the text header; empty: JSON only
};

// The columns of a list: its headers, under the JSON keys, in order.
QList<ResultColumn> resultColumns(const QStringList &keys, const QStringList &headers);

struct ResultTable {
    QString key; // the JSON key of the list; empty: the text only
    QList<ResultColumn> columns;
    QList<QList<ResultCell>> rows; // one cell per column

    bool inText() const;
};

class Result {
public:
    struct Field {
        QString key;
        QJsonValue value;
    };
    struct Line {
        QString text;
        Output::Colour colour = Output::Colour::None;
    };
    struct Text {
        QString text;
    };
    using Part = std::variant<Field, ResultTable, Line, Text>;

    // A key of the JSON document.
    Result &field(const QString &key, const QJsonValue &value);
    Result &table(ResultTable table);
    // A line of the text (the newline added), in a colour.
    Result &line(const QString &text, Output::Colour colour = Output::Colour::None);
    // Text as it is.
    Result &text(const QString &text);
    // The Prometheus text of the result.
    Result &metrics(std::vector<prometheus::MetricFamily> families);
    // One compact JSON document on one line (a pass of a run that goes on).
    Result &oneLine();

    const QList<Part> &parts() const { return parts_; }
    const std::vector<prometheus::MetricFamily> &families() const { return families_; }
    bool isOneLine() const { return oneLine_; }

private:
    QList<Part> parts_;
    std::vector<prometheus::MetricFamily> families_;
    bool oneLine_ = false;
};
