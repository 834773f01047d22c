// The "Overview" page: the switches the library has discovered and the
// topology links between them. Each refresh rebuilds the unicast hello list
// from the switch list, sends a hello, runs a discovery pass on a worker
// thread (DiscoveryPass.h) and refills the topology list.
//
// Passes never overlap: a refresh asked for while a pass runs is remembered
// and runs once that pass has ended (several such requests make one refresh).
#pragma once

#include "pages/PropertyPage.h"
#include "core/UiThread.h"

#include <functional>

class QTreeWidget;
class QPushButton;

class CpropStatus_Overview1 : public PropertyPage {
    Q_OBJECT
public:
    explicit CpropStatus_Overview1(QWidget *parent = nullptr);
    ~CpropStatus_Overview1() override;

    // "Update": runs a refresh now, or after the pass that is running.
    void refresh();
    void OnEditSwitchDatabase();
    // Double-click: in-place editing of the name of the first selected row.
    void OnRename();
    void refillTopology();

    // Called at the end of every pass, on the pass's thread, and after a
    // rename: the main window's RefillSwitchSelector.
    void setSwitchSelectorRefill(std::function<void()> refill);

    // A pass is running or a refresh waits for one.
    bool isDiscoveryBusy() const;

    QTreeWidget *deviceList() const { return devices_; }
    QTreeWidget *topologyList() const { return topology_; }

signals:
    void discoveryPassFinished();

protected:
    void onInitPage() override;

private:
    void startPass();
    void storeName(int row, const QString &name);

    QTreeWidget *devices_;
    QTreeWidget *topology_;
    QPushButton *update_;
    QPushButton *editDatabase_;
    WorkerTask pass_; // running until its `finished` has been delivered
    bool refreshPending_ = false;
    std::function<void()> refillSelector_;
};
