// The "Vlan Configuration" page: the user's VLANs in the switch's VLAN table.
// The list is read on the page's worker and shown in one step; a refresh
// asked for while the worker runs is not started. Add, Edit and Delete work
// on one entry at a time through the "Config Vlan" dialog; "TAG Control"
// opens the port tagging dialog; "Save Vlan" turns the table into the PVIDs,
// overlap entries and default entry the chip forwards by (on the worker,
// after a running list refresh has ended). Re-reads the switch only when
// another switch became active, and on "Refresh".
//
// Object names: "vlanList", "vlanRefresh", "addVlan", "editVlan",
// "deleteVlan", "tagControl", "saveVlan".
#pragma once

#include "pages/SwitchPage.h"

class CColorListCtrl;
class QPushButton;

class CpropConfig_Vlan : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropConfig_Vlan(QWidget *parent = nullptr);

    CColorListCtrl *vlanList() const { return list_; }

    // The first free entry in the "Config Vlan" dialog; once accepted, its
    // row is appended to the list.
    void addVlan();
    // The first selected row's entry in the dialog; once accepted, its row is
    // read again.
    void editVlan();
    // Clears the first selected row's entry; the row that takes its place is
    // selected.
    void deleteVlan();
    void tagControl();
    void saveVlan();

protected:
    void onInitPage() override;

private:
    struct ShownList;
    void showList(const ShownList &shown);
    // The first selected row and its entry number.
    std::optional<std::pair<int, int>> selectedEntry() const;
    int rowOfEntry(int entry) const;
    void setSaving(bool saving);

    CColorListCtrl *list_;
    QList<QPushButton *> actions_; // disabled while Save Vlan runs
};
