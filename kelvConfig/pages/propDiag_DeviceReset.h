// The "Device Reset" page: "Restart Switch" restarts the active switch.
// A switch with its own controller can keep its configuration, so the user
// is offered to save it to the switch's memory first; a switch without one
// comes back with its factory defaults, so the user is warned. The page
// reads nothing when it is shown.
#pragma once

#include "pages/SwitchPage.h"

class CpropDiag_DeviceReset : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropDiag_DeviceReset(QWidget *parent = nullptr);

    // "Restart Switch". Nothing while no switch is discovered.
    void restartSwitch();

protected:
    const RegisterMessageTable &registerMessages() const override;

private:
    // The save-before-restart question for a switch with its controller,
    // else the factory-defaults one; true to go on.
    bool confirmRestart(const SwitchContext &sw, bool hasController);
};
