// The "Port Configuration" page: one row per port of the active switch with
// its enable state, bandwidth limits, advertised speed, pause mode and trunk
// group. Re-reads the switch on every activation; "Config" opens the
// "config port" dialog with the ports of the selected rows ticked and
// re-reads after its OK. A refresh also completes
// the rate table that the counter page's utilisation uses.
#pragma once

#include "core/switch/PortSet.h"
#include "pages/SwitchPage.h"

class CColorListCtrl;
class QPushButton;

class CpropConfig_Port : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_Port(QWidget *parent = nullptr);

    CColorListCtrl *portList() const { return list_; }
    // The user ports of the rows selected in the list.
    PortSet selectedPorts() const;

protected:
    void onInitPage() override;
    // A failed read before the rows leaves the list empty; one while the
    // rate table is completed keeps the rows.
    RegisterStatus readSwitch(const SwitchContext &sw) override;
    // The port disable registers name the switch and the register.
    const RegisterMessageTable &registerMessages() const override;

private:
    void configPorts();

    CColorListCtrl *list_;
    QPushButton *configButton_;
};
