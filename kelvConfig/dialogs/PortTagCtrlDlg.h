// The "Port Tagging Control" dialog: every port's tag mode, PVID index and
// the VLAN ID of that entry. A double-click on a row opens the tag dialog
// for that port and reads the row again afterwards. OK and Cancel only
// close it.
//
// Object names: "portTagList", "okButton", "cancelButton".
#pragma once

#include "dialogs/SwitchDialog.h"

class CColorListCtrl;

class CPortTagCtrlDlg : public SwitchDialog {
    Q_OBJECT
public:
    explicit CPortTagCtrlDlg(std::optional<SwitchContext> sw, QWidget *parent = nullptr);

    CColorListCtrl *portList() const { return list_; }

    // The double-click: the tag dialog for the first selected row, then that
    // row read again. Nothing without a selected row.
    void editSelectedPort();

private:
    void fillList();
    void refreshRow(int userPort);

    CColorListCtrl *list_;
};
