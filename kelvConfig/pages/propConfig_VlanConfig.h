// The "Vlan Control" page: the switch-wide VLAN options of the VLAN control
// register, each a pair of radio buttons in a frame of its own. "Update"
// writes the seven options (the register's other bits kept) and reads them
// back; "Refresh" reads them. A failed refresh shows no message and leaves
// the choices as they were; a failed Update is reported ("get register
// error", "Set register error") and keeps the choices unwritten. Re-reads
// the switch only when another switch became active.
//
// Object names of the pairs, first button (bit set) then second:
// "vlanFunctionEnable"/"vlanFunctionDisable", "unicastLeakyEnable"/...,
// "arpLeakyEnable", "multicastLeakyEnable", "tagAwareEnable",
// "taggedFramesOnly"/"allFrames", "ingressFilteringEnable"/...; the buttons
// "vlanControlRefresh", "vlanControlUpdate".
#pragma once

#include "core/vlan/VlanControl.h"
#include "pages/SwitchPage.h"

#include <array>
#include <utility>

class QRadioButton;

class CpropConfig_VlanConfig : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_VlanConfig(QWidget *parent = nullptr);

    void updateSwitchOptions();

protected:
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    VlanControlOptions choices() const;

    // Per option: the button of a set bit and the one of a clear bit.
    std::array<std::pair<QRadioButton *, QRadioButton *>, VlanControlOptions::Count> pairs_{};
};
