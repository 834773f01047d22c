// The one place every write to a switch is told after it ran: a page's
// Update, a dialog's OK, a configuration file saved or loaded. The main
// window turns each report into the status line; nothing is shown while no
// sink is installed (a page or dialog on its own in a test).
#pragma once

#include "core/base/MacAddress.h"

#include <QString>
#include <QTime>

#include <functional>

struct WriteReport {
    QString what;   // "QoS configuration"
    MacAddress mac; // the switch written to
    bool ok = true;
    QTime at;
    QString text; // when set, shown as it is (an outcome that is no register write)
};

// "QoS configuration written to SWITCH1 at 10:21", or on a failure
// "Writing QoS configuration to SWITCH1 failed at 10:21".
QString writeReportText(const WriteReport &report);

// The switch's name from the settings, or its MAC when it has none.
QString switchLabel(const MacAddress &mac);

// "QoS Configuration" -> "QoS configuration": a page caption as the subject of a sentence.
QString writeSubjectOfCaption(const QString &caption);

// Tells the installed sink, stamped with the current time.
void reportWrite(const QString &what, const MacAddress &mac, bool ok);

// Another outcome about one switch, in the same line ("… exported to …").
void reportSwitchOutcome(const QString &text, const MacAddress &mac);

using WriteReportSink = std::function<void(const WriteReport &)>;
// An empty sink stops the reports.
void setWriteReportSink(WriteReportSink sink);
