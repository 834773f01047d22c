// The "config port" dialog: the user picks ports, the settings to apply to
// all of them and the trunk groups to switch on; OK writes them to the
// switch it was opened for (core/config/PortConfig.h) and on a failure
// reports it and stays open. Only the trunk groups whose boxes the user changed are written.
//
// Object names: "portBox0".."portBox25" (by user port index), "allPorts",
// "noPorts", "portEnabledBox", "enableRadio", "disableRadio",
// "txBandwidthBox", "txBandwidthList", "rxBandwidthBox", "rxBandwidthList",
// "speedBox", "speedList", "pauseBox", "pauseRadio0".."pauseRadio3" (by
// pause mode), "trunkBox1".."trunkBox8", "okButton", "cancelButton".
#pragma once

#include "core/config/PortConfig.h"
#include "dialogs/SwitchDialog.h"

#include <array>

class PortCheckGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CConfigPortDlg : public SwitchDialog {
    Q_OBJECT
public:
    // Lays the controls out for the switch's port count and port map, ticks
    // the trunk groups the switch has on and the boxes of `selected` (the
    // rows the user selected in the page's list) that the switch has.
    explicit CConfigPortDlg(std::optional<SwitchContext> sw, const PortSet &selected = {}, QWidget *parent = nullptr);

    // What OK would apply now.
    PortConfigChange change() const;

    // Does nothing while no switch is discovered; closes only when every
    // step succeeded.
    void accept() override;

protected:
    QString writeSubject() const override { return QStringLiteral("Port configuration"); }

private:
    TrunkGroupStates trunkBoxStates() const;

    int portCount_;
    int variant_;
    // What the trunk boxes showed when the dialog opened: the switch's
    // groups, or none ticked when they could not be read.
    TrunkGroupStates trunksShown_{};
    PortCheckGrid *ports_;
    QCheckBox *portEnabledBox_;
    QRadioButton *disableRadio_;
    QCheckBox *txBox_;
    QComboBox *txList_;
    QCheckBox *rxBox_;
    QComboBox *rxList_;
    QCheckBox *speedBox_;
    QComboBox *speedList_;
    QCheckBox *pauseBox_;
    QButtonGroup *pauseGroup_;
    std::array<QCheckBox *, PortRegister::TrunkGroupCount> trunkBoxes_{};
};
