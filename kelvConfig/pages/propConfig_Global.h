// The "Global Configuration" page: half-duplex back-pressure flow control and
// broadcast storm filtering of the active switch, on or off. Re-reads the
// switch only when another switch became active, and on "Refresh".
#pragma once

#include "widgets/EnableDisableChoice.h"
#include "pages/SwitchPage.h"

#include <memory>

struct GlobalSettings;

class CpropConfig_Global : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_Global(QWidget *parent = nullptr);
    ~CpropConfig_Global() override;

    // "Update": writes the two choices into the switch (keeping its other bits), then refreshes.
    void updateSwitchSettings();

protected:
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    GlobalSettings choices() const;

    std::unique_ptr<EnableDisableChoice> backPressure_;
    std::unique_ptr<EnableDisableChoice> broadcastStorm_;
};
