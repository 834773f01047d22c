// The one writer: a result's parts in text (tables padded, only the columns
// with a header, colours), in JSON (only the keys, one line for a pass) and
// in Prometheus text; a failure's document only where nothing was written.
#include "ExitCode.h"
#include "Result.h"
#include "Writer.h"

#include "SwitchMetrics.h"

#include "support/TestMac.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Output holds the addresses of out and err, so both are declared before it. A fresh Written has
// nothing written yet, which matters to writeFailure, whose document may only come first.
struct Written {
    QBuffer out, err;
    Output output{&out, &err, true, false};
    Written() {
        // A QBuffer takes no bytes until it is open for writing.
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
    }
    QString text() const { return QString::fromUtf8(out.data()); }
};

// A port table whose JSON and text show different columns and values.
Result portResult() {
    // Each column pairs a JSON key with a text header. The column speed has no header and Note has
    // no key, so each of them shows in one format only.
    ResultTable ports{QStringLiteral("ports"),
                      {{QStringLiteral("port"), QStringLiteral("Port")},
                       {QStringLiteral("up"), QStringLiteral("Link")},
                       {QStringLiteral("speed"), QString()},
                       {QString(), QStringLiteral("Note")}},
                      {}};
    // A cell in braces holds the JSON value, then the text, then perhaps a colour. A plain string
    // serves both formats.
    ports.rows.append({QStringLiteral("1"),
                       {true, QStringLiteral("up"), Output::Colour::Green},
                       {100, QString()},
                       QStringLiteral("uplink")});
    // The null speed has to appear as null in JSON, not vanish, and the empty note must leave no
    // padding behind "down".
    ports.rows.append({QStringLiteral("G1"), {false, QStringLiteral("down")}, {QJsonValue(), QString()}, QString()});
    Result result;
    // A field belongs to JSON and a line to text, so neither may turn up in the other's output.
    result.field(QStringLiteral("portCount"), 26).line(QStringLiteral("switch core"), Output::Colour::Red);
    result.table(ports).text(QStringLiteral("\n"));
    return result;
}

TEST(Writer, TextShowsTheLinesAndTheColumnsWithAHeader) {
    Written written;
    writerOf(Format::Text).write(written.output, portResult());
    // Colour codes do not count towards a column's width: "up" fills two of the four places under
    // Link, so two spaces of padding and two between the columns follow the reset code.
    EXPECT_EQ(written.text(), "\x1b[31mswitch core\x1b[0m\n"
                              "Port  Link  Note\n"
                              "1     \x1b[32mup\x1b[0m    uplink\n"
                              "G1    down\n"
                              "\n");
}

TEST(Writer, JsonHasTheFieldsAndTheColumnsWithAKey) {
    Written written;
    writerOf(Format::Json).write(written.output, portResult());
    // The keys come out sorted, as QJsonObject keeps them, so speed stands before up although the
    // table has them the other way round.
    EXPECT_EQ(written.text(), R"({
    "portCount": 26,
    "ports": [
        {
            "port": "1",
            "speed": 100,
            "up": true
        },
        {
            "port": "G1",
            "speed": null,
            "up": false
        }
    ]
}
)");
    // Both passes go to the same Output. Each must be a whole document on its own line, with no
    // array around them, so that a reader can take the lines one by one.
    Written pass;
    writerOf(Format::Json).write(pass.output, Result().field(QStringLiteral("pass"), 2).oneLine());
    writerOf(Format::Json).write(pass.output, Result().field(QStringLiteral("pass"), 3).oneLine());
    EXPECT_EQ(pass.text(), "{\"pass\":2}\n{\"pass\":3}\n");
}

TEST(Writer, PrometheusWritesTheMetricFamiliesOnly) {
    kelvmetrics::SwitchReadings readings;
    readings.mac = "02:00:00:00:10:01";
    readings.counters.push_back({"1", kelvmetrics::CounterKind::ReceivedBytes, 4096});
    kelvmetrics::FamilyChoice choice;
    choice.ports = choice.status = false;
    choice.switchLabel = true;
    const auto families = kelvmetrics::switchFamilies({readings}, choice);
    // This result also carries the field, the line and the table of the other tests, and none of
    // them may show up between the metrics.
    Result result = portResult();
    Written written;
    writerOf(Format::Prometheus).write(written.output, result.metrics(families));
    EXPECT_EQ(written.text(),
              "# HELP kelv_port_received_bytes_total Bytes the port received. Carried on across the switch's 32-bit "
              "wraps.\n"
              "# TYPE kelv_port_received_bytes_total counter\n"
              "kelv_port_received_bytes_total{switch=\"02:00:00:00:10:01\",port=\"1\"} 4096\n");
}

TEST(Writer, OnlyJsonWritesAFailureAndOnlyBeforeAResult) {
    // A read has no value to report, so the 0 in the RegisterError becomes null in the document,
    // and so does the empty switch name.
    const CommandFailure failure{ExitSwitchFailed, QStringLiteral("switch 02:00:00:00:10:01: no answer"),
                                 SwitchTarget{testMac("02:00:00:00:10:01"), QString()},
                                 RegisterError{RegisterOp::Read, 0x0206, 0, testMac("02:00:00:00:10:01")}};
    Written json;
    writerOf(Format::Json).writeFailure(json.output, failure, QStringLiteral("ports"));
    EXPECT_EQ(json.text(), R"({
    "error": {
        "command": "ports",
        "exitCode": 1,
        "message": "switch 02:00:00:00:10:01: no answer",
        "operation": "read",
        "register": "0x0206",
        "switch": {
            "mac": "02:00:00:00:10:01",
            "name": null
        },
        "value": null
    }
}
)");
    // Here one Output takes both calls. A second document after the first would leave a reader of
    // the passes with a line that is no pass.
    Written after;
    writerOf(Format::Json).write(after.output, Result().field(QStringLiteral("pass"), 1).oneLine());
    writerOf(Format::Json).writeFailure(after.output, failure, QStringLiteral("counters"));
    EXPECT_EQ(after.text(), "{\"pass\":1}\n") << "a run keeps the document it wrote";
    for (Format format : {Format::Text, Format::Prometheus}) {
        Written other;
        writerOf(format).writeFailure(other.output, failure, QStringLiteral("ports"));
        EXPECT_EQ(other.text(), QString());
    }
}

} // namespace
