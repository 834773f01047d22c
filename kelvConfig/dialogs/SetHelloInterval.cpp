#include "dialogs/SetHelloInterval.h"

#include "core/files/Settings.h"
#include "core/switch/SwitchLibrary.h"

CSetHelloInterval::CSetHelloInterval(SwitchLibrary &library, QWidget *parent)
    : IntervalDialog({QStringLiteral("Set Hello Polling Interval"), QStringLiteral("Hello Polling Interval:"),
                      QStringLiteral("The hello interval must bigger than 2")},
                     Minimum, library.helloInterval(), parent),
      library_(library) {}

void CSetHelloInterval::apply(int value, const QString &typedText) {
    library_.setHelloInterval(value);
    settingsFile().writeString(Ini::Interval, Ini::HelloKey, typedText);
}
