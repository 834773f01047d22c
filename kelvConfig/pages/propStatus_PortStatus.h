// The "Port Status" page: one row per port of the active switch with its
// link, type, speed and duplex, flow control, bandwidth limits and trunk
// group. It only reads the switch, on every activation and on "Refresh".
#pragma once

#include "pages/PropertyPage.h"

class CColorListCtrl;
class QPushButton;

class CpropStatus_PortStatus : public PropertyPage {
    Q_OBJECT
public:
    explicit CpropStatus_PortStatus(QWidget *parent = nullptr);

    // Re-reads the active switch under the wait cursor. Does nothing while no
    // switch is discovered; a failed read leaves the list empty and says
    // "get register error".
    void refresh();

    CColorListCtrl *portList() const { return list_; }

protected:
    void onInitPage() override;
    // Initialisation is followed at once by the first activation, so the
    // first showing reads the switch once, from here.
    void onSetActive() override;

private:
    CColorListCtrl *list_;
    QPushButton *refreshButton_;
};
