// "Set Hello Polling Interval": the library's hello interval, at least 2 s.
#pragma once

#include "dialogs/IntervalDialog.h"

class SwitchLibrary;

class CSetHelloInterval : public IntervalDialog {
    Q_OBJECT
public:
    static constexpr int Minimum = 2;
    explicit CSetHelloInterval(SwitchLibrary &library, QWidget *parent = nullptr);

protected:
    void apply(int value, const QString &typedText) override;

private:
    SwitchLibrary &library_;
};
