#include "dialogs/SetHelloInterval.h"

#include "core/files/Settings.h"

#include <kelvLib.h>

static int currentHelloInterval() {
    int seconds = 0;
    helloGeneratorGetHelloInterval(&seconds);
    return seconds;
}

CSetHelloInterval::CSetHelloInterval(QWidget *parent)
    : IntervalDialog({QStringLiteral("Set Hello Polling Interval"), QStringLiteral("Hello Polling Interval:"),
                      QStringLiteral("The hello interval must bigger than 2")},
                     Minimum, currentHelloInterval(), parent) {}

void CSetHelloInterval::apply(int value, const QString &typedText) {
    helloGeneratorSetHelloInterval(value);
    settingsFile().writeString(Ini::Interval, Ini::HelloKey, typedText);
}
