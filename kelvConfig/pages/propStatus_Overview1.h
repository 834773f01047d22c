// The "Overview" page: the switches the library has discovered and the
// topology links between them. Each refresh rebuilds the unicast hello list
// from the switch list, sends a hello, runs a discovery pass on a worker
// thread (DiscoveryPass.h) and refills the topology list when the pass ends;
// a pass still running after a hand-over interval refills it then as well,
// from the links known so far, so a slow network's links show as soon as its
// first rows do and a quick pass fills the list once.
//
// Passes never overlap: a refresh asked for while a pass runs is remembered
// and runs once that pass has ended (several such requests make one refresh).
// Between passes "Last seen" follows the ages of the library's switch
// database every second while the page is shown (no hello, no register read).
//
// A pass brings the rows up to date in place: a row keeps its item while its
// switch is listed, so the lists repaint only the cells that changed; the
// rows of switches the pass did not list go once it ends.
//
// A switch whose reset is not handled (SwitchResets.h) is marked in its row
// with a warning icon and " (reset)" after its system info; its context menu
// "Handle reset..." shows its reset warning again.
#pragma once

#include "core/base/MacAddress.h"
#include "pages/PropertyPage.h"
#include "core/base/UiThread.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
struct DeviceRow;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

class CpropStatus_Overview1 : public PropertyPage {
    Q_OBJECT
public:
    explicit CpropStatus_Overview1(QWidget *parent = nullptr);
    ~CpropStatus_Overview1() override;

    // "Update" (and F5): runs a refresh now, or after the pass that is running.
    // The button stays disabled while a pass runs.
    void refresh();
    void OnEditSwitchDatabase();
    // Double-click, F2 or the context menu: in-place editing of the name of
    // the first selected row.
    void OnRename();
    // Context menu "Select as active switch" on the first selected row.
    void OnSelectAsActiveSwitch();
    // Context menu "Handle reset..." on the first selected row, a switch whose
    // reset is not handled: its reset warning again, and the answer carried
    // out. Disabled while a pass runs (the pass handles resets then).
    void OnHandleReset();
    void refillTopology();

    // Called at the end of every pass, on the pass's thread, and after a
    // rename: the main window's RefillSwitchSelector.
    void setSwitchSelectorRefill(std::function<void()> refill);
    // Makes a switch the active one, as its choice in the main window's selector does.
    void setActiveSwitchChooser(std::function<void(const MacAddress &mac)> choose);
    // Shows the active switch's row in bold (the others in the normal font).
    void showActiveSwitch();

    // A pass is running or a refresh waits for one.
    bool isDiscoveryBusy() const;

    QTreeWidget *deviceList() const { return devices_; }
    QTreeWidget *topologyList() const { return topology_; }

    // Columns after the ones a pass fills.
    static constexpr int LastSeenColumn = 5;
    // "12 s ago", "3 min ago", "2 h ago"
    static QString lastSeenText(int ageSeconds);
    // Sets "Last seen" of every row from the library's switch database.
    void updateLastSeen();
    static constexpr int LastSeenUpdateMs = 1000;

signals:
    // While a pass runs: switches read so far of all listed.
    void discoveryProgress(int done, int total);
    // At the end of a pass that was not stopped, before discoveryPassFinished.
    void discoverySummary(int switches, int silent);
    void discoveryPassFinished();

protected:
    void onInitPage() override;
    void refreshByKey() override { refresh(); }
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startPass();
    // The pass's rows, in its order: each into the item its switch had, or a new one.
    void beginListing();
    void listRows(const QList<DeviceRow> &rows);
    void showRow(QTreeWidgetItem *item, const DeviceRow &row);
    void dropRowsNotListed();
    QTreeWidgetItem *firstSelectedDevice() const;
    QTreeWidgetItem *deviceItem(const MacAddress &mac) const;
    void storeName(int row, const QString &name);
    // A switch whose reset is not handled: a warning icon by its name and
    // " (reset)" after its system info, until it is handled.
    void showResetMark(QTreeWidgetItem *item, bool pending);
    static bool showsResetMark(const QTreeWidgetItem *item);
    void updateResetAction();

    QTreeWidget *devices_;
    QTreeWidget *topology_;
    QPushButton *update_;
    QPushButton *editDatabase_;
    QTimer *lastSeenTimer_;
    QTimer *earlyTopology_; // the refill of a pass still running after a hand-over interval
    QAction *handleReset_ = nullptr;
    // Status lines of the running pass, told when it ends.
    QList<std::pair<QString, MacAddress>> afterPassOutcomes_;
    WorkerTask pass_; // running until its `finished` has been delivered
    bool refreshPending_ = false;
    // While a pass lists: the items of the rows before it, by MAC text, and
    // how many rows it listed so far.
    QHash<QString, QTreeWidgetItem *> unlisted_;
    int listed_ = 0;
    std::function<void()> refillSelector_;
    std::function<void(const MacAddress &)> chooseActiveSwitch_;
};
