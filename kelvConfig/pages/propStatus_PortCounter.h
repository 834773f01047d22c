// The "MIB Counter" page: the receive, transmit and third counter of every
// port of the active switch, accumulated by a background polling run, as
// counts or as bandwidth utilisation, with a plot of the selected port's
// rates and an export of the list as CSV.
#pragma once

#include "core/status/CounterKindChange.h"
#include "core/status/PortCounterPolling.h"
#include "core/status/TrafficHistory.h"
#include "core/base/UiThread.h"
#include "pages/SwitchPage.h"

#include <QTime>

#include <optional>

class QDateTime;
class QLabel;
class QMenu;
class QSplitter;
class QPushButton;
class QTreeWidget;
class TrafficPlot;

// Texts of the page's failed register operations: "get register error" for
// a read, and for a write of the counter control "MAC:a:1b:..." with the
// address and the value, caption "set register error".
const RegisterMessageTable &portCounterMessages();

// "Polling SWITCH1 every 10 s, last pass 10:13:06" (without the last pass
// before the first one), or "Stopped".
QString pollingStateText(bool running, const QString &switchLabel, int intervalSeconds,
                         const std::optional<QTime> &lastPass);
// The export's suggested file name: "MIB counters SWITCH1 0A-1B-2C-3D-4E-5F
// 2026-05-04_10-21-07.csv" (the name left out when the switch has none).
QString exportFileName(const QString &switchLabel, const MacAddress &mac, const QDateTime &at);

class CpropStatus_PortCounter : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropStatus_PortCounter(QWidget *parent = nullptr);
    ~CpropStatus_PortCounter() override;

    QTreeWidget *counterList() const { return list_; }
    QMenu *thirdCounterMenu() const { return thirdMenu_; }
    TrafficPlot *trafficPlot() const { return plot_; }
    QLabel *pollingStateLine() const { return pollingLine_; }
    // True from Start or Clear Counter until the run has ended.
    bool isPollingRunning() const { return task_.isRunning() || startPending_; }
    const PollingState &pollingState() const { return state_; }

    // F5: never the list rebuild, which zeroes the sums the user watches.
    // While polling is stopped it reads the counters once into the sums;
    // while a run polls it does nothing (the run's next pass comes anyway).
    void refreshByKey() override;

public slots:
    void OnByteCount();
    void OnPacketCount();
    void OnBandwidthUtilization();
    void OnStart();
    void OnStop();
    void OnClearCounter();
    void OnPollingInterval();
    void OnExport();
    // The third-counter menu (1 drops, 2 CRC errors, 3 collisions).
    void OnThirdCounter(int kind);

protected:
    // The list rebuild.
    RegisterStatus readSwitch(const SwitchContext &sw) override;
    const RegisterMessageTable &registerMessages() const override { return portCounterMessages(); }

private:
    // The list from a rebuild: the sums start again only after a whole one.
    RegisterStatus showCounterList(const SwitchContext &sw, const RegisterReading<CounterList> &list);
    // Reports a failed write, then shows the rebuilt list and reports its failure.
    void showKindChange(const SwitchContext &sw, const CounterKindChange &change);
    void changeCountMode(int countKind, bool utilisation);
    void setPollingButtons(bool start, bool stop, bool clear);
    void stopPolling();
    void startPolling(); // once the previous run has ended
    void launchRun(bool onePass = false);
    void fillFromPass(const CounterPass &pass);
    void showPlot();
    void showPollingState();
    void showThirdCounterHint();
    // The headers from the titles and the units of the list's rows.
    void showHeaders();
    void openThirdCounterMenu();
    int selectedPort() const;
    QList<QStringList> listRows() const;
    static int listPorts(const SwitchContext &sw);

    QTreeWidget *list_;
    QPushButton *byteCount_;
    QPushButton *packetCount_;
    QPushButton *utilisation_;
    QPushButton *start_;
    QPushButton *stop_;
    QPushButton *clear_;
    QPushButton *interval_;
    QPushButton *export_;
    QMenu *thirdMenu_;
    TrafficPlot *plot_;
    QLabel *pollingLine_;
    QSplitter *splitter_ = nullptr;
    bool splitMoved_ = false;
    MacAddress polledSwitch_; // of the last run
    std::optional<QTime> lastPass_;
    bool onePassRun_ = false;

    QStringList titles_; // of the columns, without units (the export's)
    int thirdKind_ = MibCounter::Drops;
    bool utilisationMode_ = false;
    int shownPorts_ = 0; // ports of the switch the list was built for
    PollingState state_;
    TrafficHistory history_;
    WorkerTask task_;
    bool startPending_ = false;
    std::atomic<PollingEnd> lastEnd_{PollingEnd::TokenChanged};
};
