// The "Fault Information" page: what the switch chip's own fault detection
// found on the active switch (trunk port and network loop tests, the two
// gigabit PHYs, trunk groups with a link warning, ports with a loop). Read
// only; re-reads the switch only when another switch became active, and on
// "Refresh". Failed reads are not reported: the page keeps what it showed.
#pragma once

#include "pages/SwitchPage.h"

class PortCheckGrid;
class QLineEdit;
class QListWidget;

class CpropDiag_Fault : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropDiag_Fault(QWidget *parent = nullptr);

protected:
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    QLineEdit *trunkTest_;
    QLineEdit *loopTest_;
    QLineEdit *gigaPhy1_;
    QLineEdit *gigaPhy2_;
    QListWidget *warnings_;
    PortCheckGrid *loopPorts_;
};
