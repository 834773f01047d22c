#include "dialogs/SetCounterIR.h"

#include "core/base/ProgramState.h"
#include "core/files/Settings.h"

CSetCounterIR::CSetCounterIR(QWidget *parent)
    : IntervalDialog({QStringLiteral("Set CounterPolling Interval"), QStringLiteral("Counter Polling Interval:"),
                      QStringLiteral("The counter polling interval must bigger than 6")},
                     Minimum, CounterPollingInterval.load(), parent) {}

void CSetCounterIR::apply(int value, const QString &typedText) {
    CounterPollingInterval = value; // the polling thread takes it for its next pause
    settingsFile().writeString(Ini::Interval, Ini::CounterKey, typedText);
}
