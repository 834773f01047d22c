// The "Device Features" page: IGMP snooping on or off, and the ports the
// switch reports as router ports. Reads the switch when first shown and
// when it becomes visible for another switch; shows the "Device Config"
// section of configuration files and reports that section's failures.
#pragma once

#include "pages/SwitchPage.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CpropConfig_DeviceConfig : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_DeviceConfig(QWidget *parent = nullptr);

    // Writes the IGMP snooping choice (read-modify-write), then refreshes.
    void update();

protected:
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    QRadioButton *enable_;
    QRadioButton *disable_;
    QLineEdit *routerPorts_;
};
