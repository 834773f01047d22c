// The "Port Status" page: one row per port of the active switch with its
// link, type, speed and duplex, flow control, bandwidth limits and trunk
// group. It only reads the switch, on every activation and on "Refresh".
#pragma once

#include "pages/SwitchPage.h"

class CColorListCtrl;
class QPushButton;

class CpropStatus_PortStatus : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropStatus_PortStatus(QWidget *parent = nullptr);

    CColorListCtrl *portList() const { return list_; }

protected:
    void onInitPage() override;
    // A failed read leaves the list empty and says "get register error".
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    CColorListCtrl *list_;
    QPushButton *refreshButton_;
};
