// "Set CounterPolling Interval": the MIB counter polling interval, at least 6 s.
#pragma once

#include "dialogs/IntervalDialog.h"

class CSetCounterIR : public IntervalDialog {
    Q_OBJECT
public:
    static constexpr int Minimum = 6;
    explicit CSetCounterIR(QWidget *parent = nullptr);

protected:
    void apply(int value, const QString &typedText) override;
};
