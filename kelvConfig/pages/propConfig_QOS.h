// The "QoS Configuration" page: TOS/DiffServ and 802.1p priority, adapted
// flow control, the weighted ratio of high- and low-priority traffic and the
// ports forced to high priority. Re-reads the switch only when another
// switch became active, and on "Refresh".
#pragma once

#include "pages/SwitchPage.h"
#include "widgets/EnableDisableChoice.h"

#include <memory>

struct QosChange;
class PortCheckGrid;
class QComboBox;

class CpropConfig_QOS : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_QOS(QWidget *parent = nullptr);
    ~CpropConfig_QOS() override;

    // "Update": the control settings into the switch (keeping its other
    // bits), the port boxes into both forced-high registers, then a refresh.
    void updateSwitchSettings();

protected:
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    QosChange change() const;

    std::unique_ptr<EnableDisableChoice> tosPriority_;
    std::unique_ptr<EnableDisableChoice> dot1pPriority_;
    std::unique_ptr<EnableDisableChoice> adaptedFlowControl_;
    QComboBox *ratio_;
    PortCheckGrid *ports_;
};
