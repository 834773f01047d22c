#include "dialogs/SetHelloInterval.h"

#include "core/files/Settings.h"
#include "core/switch/SwitchLibrary.h"

CSetHelloInterval::CSetHelloInterval(QWidget *parent)
    : IntervalDialog({QStringLiteral("Set Hello Polling Interval"), QStringLiteral("Hello Polling Interval:"),
                      QStringLiteral("The hello interval must bigger than 2")},
                     Minimum, switchLibrary().helloInterval(), parent) {}

void CSetHelloInterval::apply(int value, const QString &typedText) {
    switchLibrary().setHelloInterval(value);
    settingsFile().writeString(Ini::Interval, Ini::HelloKey, typedText);
}
