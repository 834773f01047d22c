/*
 * Shows the per-port counters of a switch in a list above a traffic plot and polls them on a
 * background task. A full read, also made after a change of counter kind, replaces the rows and
 * restarts the sums and the plot history; a polling pass only updates cells and adds plot points.
 * A run carries the token that state_ held at its launch, and stopping, starting or clearing
 * advances that token so the old run ends. Runs never overlap: a start asked for while one is
 * still ending waits in startPending_ until the task's finished signal launches it.
 */
#include "pages/propStatus_PortCounter.h"

#include "core/status/CounterCsv.h"
#include "core/status/CounterHeaders.h"
#include "core/files/Settings.h"
#include "core/files/TextFile.h"
#include "core/switch/PortRateFill.h"
#include "dialogs/SetCounterIR.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/FileDialog.h"
#include "widgets/TrafficPlot.h"
#include "widgets/WaitCursor.h"
#include "widgets/WriteReport.h"

#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QDateTime>
#include <QRegularExpression>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A failed read gets one fixed text, whatever the register; a failed write's text is
// composed from the error itself, so a value of 255 ends it with " value=0xff".
const RegisterMessageTable &portCounterMessages() {
    static const RegisterMessageTable table{
        fixedMessage(RegisterOp::Read, std::nullopt, QStringLiteral("get register error"), QStringLiteral("error")),
        {RegisterOp::Write, std::nullopt,
         [](const RegisterError &error) {
             // "MAC:%x:%x:%x:%x:%x:%x address=0x%x value=0x%x"
             return RegisterMessage{macColonAddressText(error).trimmed() +
                                        QString::asprintf(" value=0x%x", unsigned(error.value)),
                                    QStringLiteral("set register error")};
         }},
    };
    return table;
}

// A switch without a name of its own is labelled with its MAC, and then the MAC appears once
// instead of twice. The raw label is compared, before any replacement. A label "Lab 1/2" becomes
// "Lab_1_2" in the name. The texts go into one arg() call, so a "%2" inside a label is not taken
// for a placeholder.
QString exportFileName(const QString &switchLabel, const MacAddress &mac, const QDateTime &at) {
    QString name = switchLabel;
    // Characters a file name cannot hold on some systems become "_".
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\s])")), QStringLiteral("_"));
    QString macText = mac.text();
    // Windows does not allow colons in file names, and the time in the stamp is written with
    // dashes for the same reason.
    macText.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString stamp = at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    return switchLabel == mac.text() ? QStringLiteral("MIB counters %1 %2.csv").arg(macText, stamp)
                                     : QStringLiteral("MIB counters %1 %2 %3.csv").arg(name, macText, stamp);
}

namespace {

QTreeWidget *counterListWidget(QWidget *parent) {
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("mibCounterList"));
    list->setColumnCount(MibCounterColumnCount);
    list->setHeaderLabels(mibCounterHeaders());
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row n must stay port n: passes, clearing and the plot all find a port's row by its index, so
    // a sorted list would show counters at the wrong port.
    list->setSortingEnabled(false);
    // Without clickable sections the header sends no sectionClicked, and the third counter's menu
    // would not open by a click.
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int column = 0; column < MibCounterColumnCount; ++column)
        list->setColumnWidth(column, mibCounterWidths()[column]);
    return list;
}

} // namespace

CpropStatus_PortCounter::CpropStatus_PortCounter(QWidget *parent)
    : SwitchPage(QStringLiteral("MIB Counter"), RefreshPolicy::WhenSwitchChanged, parent),
      list_(counterListWidget(this)),
      byteCount_(namedButton(QStringLiteral("Byte Count"), QStringLiteral("mibByteCount"), this)),
      packetCount_(namedButton(QStringLiteral("Packet Count"), QStringLiteral("mibPacketCount"), this)),
      utilisation_(namedButton(QStringLiteral("Bandwidth Utilization"), QStringLiteral("mibUtilization"), this)),
      start_(namedButton(QStringLiteral("Start"), QStringLiteral("mibStart"), this)),
      stop_(namedButton(QStringLiteral("Stop"), QStringLiteral("mibStop"), this)),
      clear_(namedButton(QStringLiteral("Clear Counter"), QStringLiteral("mibClearCounter"), this)),
      interval_(namedButton(QStringLiteral("Polling Interval"), QStringLiteral("mibPollingInterval"), this)),
      export_(namedButton(QStringLiteral("Export..."), QStringLiteral("mibExport"), this)), thirdMenu_(new QMenu(this)),
      plot_(new TrafficPlot(this)), pollingLine_(new QLabel(this)) {
    setObjectName(QStringLiteral("mibCounterPage"));
    // Has to be filled before the first showHeaders() below, which builds the visible header texts
    // from it. Later only the third counter's entry changes.
    titles_ = mibCounterHeaders();
    plot_->setObjectName(QStringLiteral("mibTrafficPlot"));
    thirdMenu_->setObjectName(QStringLiteral("mibThirdCounterMenu"));
    struct MenuItem {
        const char *text;
        const char *name;
        int kind;
    };
    for (const MenuItem &item : {MenuItem{"Drop Count", "mibDropCount", MibCounter::Drops},
                                 MenuItem{"Collision Count", "mibCollisionCount", MibCounter::Collisions},
                                 MenuItem{"CRC error Count", "mibCrcErrorCount", MibCounter::CrcErrors}}) {
        QAction *action = thirdMenu_->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        // The kind is copied into the lambda, since item refers to a temporary list that is gone
        // once the loop ends.
        connect(action, &QAction::triggered, this, [this, kind = item.kind] { OnThirdCounter(kind); });
    }
    // The header of the third counter opens the menu by a click; a right
    // click on the header or the list, and the menu key (or Shift+F10) in
    // the list open it under that header.
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == ThirdCounterColumn)
            thirdMenu_->popup(QCursor::pos());
        showThirdCounterHint(); // a click moves the arrow; it marks the menu's column only
    });
    // List and header are separate widgets and each sends its own context menu request, so both
    // need the policy and the connection.
    for (QWidget *opener : {static_cast<QWidget *>(list_), static_cast<QWidget *>(list_->header())}) {
        opener->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(opener, &QWidget::customContextMenuRequested, this, [this] { openThirdCounterMenu(); });
    }
    showThirdCounterHint();
    showHeaders();
    connect(list_, &QTreeWidget::currentItemChanged, this, &CpropStatus_PortCounter::showPlot);

    connect(byteCount_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnByteCount);
    connect(packetCount_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnPacketCount);
    connect(utilisation_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnBandwidthUtilization);
    connect(start_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnStart);
    connect(stop_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnStop);
    connect(clear_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnClearCounter);
    connect(interval_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnPollingInterval);
    connect(export_, &QPushButton::clicked, this, &CpropStatus_PortCounter::OnExport);
    // Runs after every end of a run. The exchange consumes a waiting start, so it launches one run
    // and not another at the next end. After a stop the Start button is already enabled by
    // stopPolling(); only a run that ended by itself because the switch changed needs it enabled
    // here.
    connect(&task_, &WorkerTask::finished, this, [this] {
        if (std::exchange(startPending_, false))
            launchRun();
        else if (lastEnd_.load() == PollingEnd::SwitchChanged)
            start_->setEnabled(true); // the run left for another switch: shown as stopped
        showPollingState();
    });

    auto *modes = new QHBoxLayout;
    for (QPushButton *b : {byteCount_, packetCount_, utilisation_})
        modes->addWidget(b);
    modes->addStretch(1);
    modes->addWidget(export_);
    auto *polling = new QHBoxLayout;
    polling->addWidget(new QLabel(QStringLiteral("Polling:"), this));
    for (QPushButton *b : {start_, stop_, clear_, interval_})
        polling->addWidget(b);
    polling->addStretch(1);
    pollingLine_->setObjectName(QStringLiteral("mibPollingState"));
    polling->addWidget(pollingLine_);
    showPollingState();

    // The list over the plot; neither is squeezed away, the plot keeps a
    // readable height and the split the user chose is kept for the next run.
    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(list_, 1);
    topLayout->addLayout(modes);
    topLayout->addLayout(polling);
    list_->setMinimumHeight(100);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("mibSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(top);
    splitter_->addWidget(plot_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // Until the user moves it, list and plot share the height evenly: left
    // to their size hints the plot stays at its minimum.
    const QList<int> split = savedCounterSplit();
    // QSplitter treats the sizes as weights when they do not add up to its height, so {1, 1} gives
    // two equal halves.
    splitter_->setSizes(split.isEmpty() ? QList<int>{1, 1} : split);
    // Setting the sizes in code does not send this signal, so the destructor saves a split only if
    // the user dragged the handle.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { splitMoved_ = true; });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);
}

// The sort indicator serves only as a marker, as sorting is off for this list. The header moves it
// to whichever section is clicked, which is why the click handler calls this again.
void CpropStatus_PortCounter::showThirdCounterHint() {
    QHeaderView *header = list_->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(ThirdCounterColumn, Qt::DescendingOrder); // the arrow: a menu opens here
    const QString hint = QStringLiteral("Choose the third counter: click or right-click its header, "
                                        "or press the menu key in the list");
    list_->headerItem()->setToolTip(ThirdCounterColumn, hint);
    list_->setAccessibleDescription(hint);
}

// Depends on both titles_ and the cells now listed, so call it after either has changed.
// showCounterList() therefore fills the rows and sets the third title first.
void CpropStatus_PortCounter::showHeaders() {
    const CounterHeaders headers = counterHeadersWithUnits(titles_, listRows());
    list_->setHeaderLabels(headers.texts);
    const QList<int> &widths = mibCounterWidths();
    for (CounterSlot slot : {CounterSlot::Rx, CounterSlot::Tx, CounterSlot::Third}) {
        const int value = valueColumn(slot);
        // Relies on the column order: each counter's unit column stands directly to the right of
        // its value column.
        const int unit = value + 1;
        const bool hidden = headers.hiddenColumns.contains(unit);
        list_->setColumnHidden(unit, hidden);
        // The counter column takes the room of its unit's while that is hidden.
        list_->setColumnWidth(value, widths[value] + (hidden ? widths[unit] : 0));
    }
}

void CpropStatus_PortCounter::openThirdCounterMenu() {
    QHeaderView *header = list_->header();
    // The section's position is relative to the viewport and so follows horizontal scrolling; the
    // header's height puts the menu just below it.
    const QPoint under(header->sectionViewportPosition(ThirdCounterColumn), header->height());
    thirdMenu_->popup(header->viewport()->mapToGlobal(under));
}

// A running poll reads like "Polling Lab every 2 s, last pass 10:15:30". The last part is left out
// until a pass has come in, and a stopped one ignores the other arguments.
QString pollingStateText(bool running, const QString &switchLabel, int intervalSeconds,
                         const std::optional<QTime> &lastPass) {
    if (!running)
        return QStringLiteral("Stopped");
    QString text = QStringLiteral("Polling %1 every %2 s").arg(switchLabel).arg(intervalSeconds);
    if (lastPass)
        text += QStringLiteral(", last pass ") + lastPass->toString(QStringLiteral("HH:mm:ss"));
    return text;
}

void CpropStatus_PortCounter::showPollingState() {
    // A single pass started by the refresh key counts as stopped here, since it does not repeat.
    // An interval below 1 is shown as 1 s.
    const bool running = isPollingRunning() && !onePassRun_;
    pollingLine_->setText(
        pollingStateText(running, switchLabel(polledSwitch_), std::max(1, CounterPollingInterval.load()), lastPass_));
}

// The task's function uses this object's members, so the destructor must wait for it before they
// are destroyed. The waiting start is dropped first, so that a finish cannot launch another run.
CpropStatus_PortCounter::~CpropStatus_PortCounter() {
    if (splitMoved_)
        saveCounterSplit(splitter_->sizes());
    // The run hands its passes to the list until it ends.
    state_.advanceToken();
    startPending_ = false;
    task_.requestStop();
    task_.waitForFinished();
}

// Limits a port count to 0..MaxPorts: a negative count gives 0, one above the limit gives
// MaxPorts.
int CpropStatus_PortCounter::listPorts(const SwitchContext &sw) {
    return std::clamp(sw.portCount(), 0, MibCounter::MaxPorts);
}

RegisterStatus CpropStatus_PortCounter::readSwitch(const SwitchContext &sw) {
    return showCounterList(sw, readCounterList(sw.registers(), sw.portCount(), sw.variant(), utilisationMode_));
}

// Rows are shown even if the read failed, so whatever list.value holds stays visible beside the
// error. Only a complete read restarts the sums and the plot history; the returned status tells
// the caller which case it was.
RegisterStatus CpropStatus_PortCounter::showCounterList(const SwitchContext &sw,
                                                        const RegisterReading<CounterList> &list) {
    list_->clear();
    const int ports = listPorts(sw);
    shownPorts_ = ports;
    for (const QStringList &texts : list.value.rows) {
        auto *item = new QTreeWidgetItem(list_, texts);
        for (int column = 0; column < MibCounterColumnCount; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // A reading without a title for the third counter keeps the one shown before.
    if (list.value.thirdTitle)
        titles_[ThirdCounterColumn] = *list.value.thirdTitle;
    showHeaders();
    if (!list.ok())
        return list.status(); // the sums stay
    state_.clearSums(ports);
    history_.clear();
    showPlot();
    return registerDone();
}

// The write and the read that followed are judged separately: a failed write is reported and the
// list is still shown, so one change can bring two messages.
void CpropStatus_PortCounter::showKindChange(const SwitchContext &sw, const CounterKindChange &change) {
    if (!change.written)
        reportRegisterError(change.written.error());
    if (const RegisterStatus shown = showCounterList(sw, change.list); !shown)
        reportRegisterError(shown.error());
}

void CpropStatus_PortCounter::setPollingButtons(bool start, bool stop, bool clear) {
    start_->setEnabled(start);
    stop_->setEnabled(stop);
    clear_->setEnabled(clear);
}

// Asks the run to end but does not wait, so the task may still be running on return;
// startPolling() is prepared for that. It also drops a start that was waiting, which would
// otherwise launch as soon as the run ends.
void CpropStatus_PortCounter::stopPolling() {
    state_.advanceToken();
    task_.requestStop(); // ends its sleep at once
    startPending_ = false;
    start_->setEnabled(true);
    showPollingState();
}

void CpropStatus_PortCounter::startPolling() {
    if (task_.isRunning()) {
        // The previous run ends at its next check; this one starts then.
        task_.requestStop();
        // A flag and not a count: several starts asked for while a run is ending make one new run.
        startPending_ = true;
        return;
    }
    launchRun();
}

// Call it only when no run is active. The setup is a snapshot: the token, the switch and the
// utilisation mode are those of this moment, so a caller that wants a new token must advance it
// before.
void CpropStatus_PortCounter::launchRun(bool onePass) {
    const SwitchEnvironment polling = environment();
    const ActiveSwitchState active = activeSwitchState();
    CounterPollingSetup setup{
        state_.token(),        active.identity,  std::clamp(active.layout.portCount, 0, MibCounter::MaxPorts),
        active.layout.variant, utilisationMode_, onePass};
    setup.firstReadingSoon = !onePass;
    setup.library = &polling.library();
    // Clears the result of the run before. Otherwise an old SwitchChanged could be read by the
    // finished handler as the end of this run.
    lastEnd_ = PollingEnd::TokenChanged;
    // The time of the last pass belongs to one switch and must not be shown beside another's
    // label. A restart on the same switch keeps it.
    if (polledSwitch_ != active.identity.mac)
        lastPass_.reset();
    polledSwitch_ = active.identity.mac;
    onePassRun_ = onePass;
    // The setup and the environment are captured by value, because this method returns while the
    // task is still using them.
    task_.start([this, setup, polling](const std::atomic<bool> &stopRequested) {
        CounterPollingHooks hooks;
        hooks.showPass = [this](const CounterPass &pass) { fillFromPass(pass); };
        // Assigned on the task's side once the polling loop has returned, and read by the finished
        // handler; hence the load() there.
        lastEnd_ = runCounterPolling(state_, setup, polling.rates(), polling.clock(), stopRequested, hooks);
    });
    showPollingState();
}

void CpropStatus_PortCounter::changeCountMode(int countKind, bool utilisation) {
    // Must be read before stopPolling(), which ends the run. A single pass is not counted as
    // polling and so is not turned into a lasting run.
    const bool wasPolling = isPollingRunning() && !onePassRun_;
    utilisationMode_ = utilisation;
    stopPolling();
    // Has to follow stopPolling(), which enables Start. The buttons stay disabled until the change
    // is done.
    setPollingButtons(false, false, false);
    bool changed = false;
    if (const std::optional<SwitchContext> sw = switchForOperation()) {
        // Held outside the inner block so that the result outlives the wait cursor: the cursor is
        // back to normal before showKindChange() can open an error box.
        std::optional<CounterKindChange> change;
        {
            WaitCursor wait;
            change.emplace(changeCounterKinds(*sw, countKind, thirdKind_, utilisation, sw->clock()));
        }
        // Both the write and the read back must succeed; either failure leaves polling stopped.
        changed = change->written && change->list.ok();
        showKindChange(*sw, *change);
    }
    setPollingButtons(true, true, true);
    // The user watched the counters: they go on in the new view, from new
    // sums. After a failure the page stays idle beside its message.
    if (wasPolling && changed)
        OnStart();
}

void CpropStatus_PortCounter::OnByteCount() { changeCountMode(MibCounter::Bytes, false); }
void CpropStatus_PortCounter::OnPacketCount() { changeCountMode(MibCounter::Packets, false); }
// Utilisation is measured on byte counts.
void CpropStatus_PortCounter::OnBandwidthUtilization() { changeCountMode(MibCounter::Bytes, true); }

// The choice and its header are kept even without a switch to write to. thirdKind_ is passed along
// at the next change between bytes and packets, so the chosen third counter is not lost then.
void CpropStatus_PortCounter::OnThirdCounter(int kind) {
    thirdKind_ = kind;
    titles_[ThirdCounterColumn] = thirdCounterTitle(kind);
    showHeaders();
    const std::optional<SwitchContext> sw = switchForOperation();
    if (!sw)
        return;
    std::optional<CounterKindChange> change;
    {
        WaitCursor wait;
        change.emplace(changeThirdCounterKind(*sw, kind, utilisationMode_));
    }
    showKindChange(*sw, *change); // polling, if it runs, goes on
}

// The token is advanced before startPolling(), so a run still active ends and the new one takes
// the new token. The port rates are read before the launch, since utilisation needs them. Start
// stays disabled until a stop or a change of switch.
void CpropStatus_PortCounter::OnStart() {
    start_->setEnabled(false);
    state_.advanceToken();
    if (const std::optional<SwitchContext> sw = switchForOperation()) {
        // A failed read ends the filling silently; such ports show no utilisation.
        fillPortRateTable(sw->registers(), listPorts(*sw), sw->variant(), sw->rates());
    }
    startPolling();
}

void CpropStatus_PortCounter::OnStop() { stopPolling(); }

// Reads the counters once without starting lasting polling. It does nothing while any run is
// active, another single pass included, so holding the key down does not queue passes.
void CpropStatus_PortCounter::refreshByKey() {
    if (!isInitialised() || !switchesDiscovered() || isPollingRunning())
        return;
    launchRun(true); // Start, Stop and Clear Counter end it as they end any run
}

// The token goes first, so the active run is outdated before the sums and cells are reset. Polling
// starts afterwards even if it was stopped before.
void CpropStatus_PortCounter::OnClearCounter() {
    state_.advanceToken();
    start_->setEnabled(false);
    const int ports = shownPorts_;
    state_.clearSums(ports);
    // The list can hold fewer rows than shownPorts_ after a failed read: with 8 ports and 5 rows,
    // only rows 0 to 4 are set to 0.
    for (int row = 0; row < std::min(ports, list_->topLevelItemCount()); ++row)
        for (int column : {RxCounterColumn, TxCounterColumn, ThirdCounterColumn})
            list_->topLevelItem(row)->setText(column, QStringLiteral("0"));
    history_.clear();
    showPlot();
    startPolling();
}

// A running poll is not restarted here. The state line takes up a changed interval when it is next
// written, at the latest with the next pass.
void CpropStatus_PortCounter::OnPollingInterval() { CSetCounterIR(this).exec(); }

// Updates the existing rows in place, so the selection survives a pass. Ports beyond the listed
// rows are ignored, as are rows beyond the ports of the pass.
void CpropStatus_PortCounter::fillFromPass(const CounterPass &pass) {
    for (int port = 0; port < std::min(int(pass.ports.size()), list_->topLevelItemCount()); ++port) {
        const CounterPassPort &counters = pass.ports[port];
        QTreeWidgetItem *item = list_->topLevelItem(port);
        for (int slot = 0; slot < CounterSlotCount; ++slot)
            if (const auto &cell = counters.cells[size_t(slot)])
                item->setText(valueColumn(CounterSlot(slot)), cell->text);
        // A baseline reading has no rate: a pass where neither line has one
        // is no point of the plot, which would otherwise climb from zero. A
        // counter that stays at 0 never leaves its baseline and draws 0.
        const auto &rx = counters.cells[size_t(CounterSlot::Rx)];
        const auto &tx = counters.cells[size_t(CounterSlot::Tx)];
        // Tests whether a rate is present, not its size: a rate of 0 per second counts and is
        // plotted.
        const auto hasRate = [](const std::optional<CounterCell> &cell) { return cell && cell->ratePerSecond; };
        if (!hasRate(rx) && !hasRate(tx))
            continue;
        // With only one line having a rate, the other is drawn at 0: Rx 1200 per second and no Tx
        // rate give the point (1200, 0). The pass's own utilisation flag decides which value is
        // taken, so value and measurement belong together.
        const auto plotted = [&](const std::optional<CounterCell> &cell) {
            if (!hasRate(cell))
                return 0.0;
            return pass.utilisation ? cell->utilisation : *cell->ratePerSecond;
        };
        history_.add(port, {pass.seconds, plotted(rx), plotted(tx)});
    }
    lastPass_ = QTime::currentTime();
    showPollingState();
    showPlot();
}

// Without a current row the first port is taken. The result is never negative but may name a row
// that does not exist, as in an empty list, so callers must check the item.
int CpropStatus_PortCounter::selectedPort() const {
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : 0;
    return std::max(row, 0);
}

void CpropStatus_PortCounter::showPlot() {
    const int port = selectedPort();
    QTreeWidgetItem *item = list_->topLevelItem(port);
    // Both lines share one unit, taken from the row's Rx unit: "KB" becomes "KB/s". An empty list
    // gives no unit and no title.
    const QString unit = utilisationMode_ ? UtilisationUnit
                         : item           ? item->text(RxUnitColumn) + QStringLiteral("/s")
                                          : QString();
    plot_->setSubject(item ? item->text(CounterPortColumn) : QString(), unit);
    // The history is asked only for ports below MaxPorts; a row beyond that gets an empty plot.
    plot_->setPoints(port < MibCounter::MaxPorts ? history_.points(port) : QList<TrafficHistory::Point>{},
                     history_.windowSeconds());
}

// Returns the texts as currently shown, hidden unit columns included, so the header logic can
// judge the units and an export keeps them.
QList<QStringList> CpropStatus_PortCounter::listRows() const {
    QList<QStringList> rows;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < MibCounterColumnCount; ++column)
            texts.append(list_->topLevelItem(row)->text(column));
        rows.append(texts);
    }
    return rows;
}

void CpropStatus_PortCounter::OnExport() {
    // Taken once, so the suggested file name and the final report speak of the same switch.
    const MacAddress mac = activeSwitchMac();
    const QString startPath =
        QDir(AppPaths::dialogFolder()).filePath(exportFileName(switchLabel(mac), mac, QDateTime::currentDateTime()));
    const QString path = chooseSaveFileName(this, QStringLiteral("Export"), startPath,
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty path means the user cancelled the dialog, so nothing is written or reported.
    if (path.isEmpty())
        return;
    // The rows are collected after the dialog has closed, so passes that arrived while it was open
    // are in the file. The plain titles are used, not the header texts with units, because the
    // unit columns are exported too.
    if (const auto error = writeTextFile(path, countersCsv(titles_, listRows()))) {
        showMessageBox(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), *error),
                       QStringLiteral("error"), QMessageBox::Warning, QMessageBox::Ok, this);
        return;
    }
    reportSwitchOutcome(
        QStringLiteral("MIB counters of %1 exported to %2").arg(switchLabel(mac), QDir::toNativeSeparators(path)), mac);
}
