// The tag dialog: the tag mode of one port, chosen from the four modes, and
// its PVID index shown (PVIDs are Save Vlan's). OK writes the port's two mode
// bits and closes; a failed read or write is reported ("get register error",
// "Set register error") and the dialog stays open. A mode that is none of
// the four (none could be read, or a text was typed) writes nothing and
// closes. Failed reads on opening leave the controls empty, without a message.
//
// Object names: "tagMode" (an editable list), "pvidIndex", "okButton",
// "cancelButton".
#pragma once

#include "dialogs/SwitchDialog.h"

class QComboBox;
class QLineEdit;

class CTagDlg : public SwitchDialog {
    Q_OBJECT
public:
    // userPort: 0..25 (ports 1..24, G1, G2).
    CTagDlg(int userPort, std::optional<SwitchContext> sw, QWidget *parent = nullptr);

    // The mode chosen, 0..3, or nothing when the text is none of the four.
    std::optional<int> chosenMode() const;

    void accept() override;

private:
    int chipPort_;
    QComboBox *mode_;
    QLineEdit *pvid_;
};
