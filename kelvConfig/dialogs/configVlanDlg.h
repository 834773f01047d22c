// The "Config Vlan" dialog: one entry of the VLAN table, port-based or
// tag-based with its VLAN ID, and its member ports. Opens with what the
// switch holds; OK checks the choice, writes the entry
// (core/vlan/VlanTable.h) and closes, or reports and stays open.
//
// Object names: "portBaseRadio", "tagBaseRadio", "vlanIdEdit", "portList"
// with "port1".."port24", "G1", "G2", "allPorts", "noPorts", "okButton",
// "cancelButton".
#pragma once

#include "core/vlan/VlanTable.h"
#include "dialogs/SwitchDialog.h"

class PortCheckGrid;
class QLineEdit;
class QRadioButton;

class CConfigVlanDlg : public SwitchDialog {
    Q_OBJECT
public:
    // `entry` is the entry number edited (1..31); `sw` empty: no switch is
    // discovered, the controls stay as they are and OK does nothing.
    CConfigVlanDlg(int entry, std::optional<SwitchContext> sw, QWidget *parent = nullptr);

    int entry() const { return entry_; }

    // Refuses an empty port list and a bad VLAN ID with a message; writes
    // and closes otherwise (stays open on a failed write).
    void accept() override;

private:
    void chooseTagBased(bool tagBased);
    void showEntry();

    int entry_;
    int portCount_;
    int variant_;
    QRadioButton *portBase_;
    QRadioButton *tagBase_;
    QLineEdit *vlanId_;
    PortCheckGrid *ports_;
};
