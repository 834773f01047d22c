#include "pages/propStatus_Overview1.h"

#include "core/program/DiscoveryPass.h"
#include "core/program/SwitchResets.h"
#include "widgets/MessageBox.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/ShapedTextDelegate.h"
#include "core/files/Settings.h"
#include "dialogs/SwitchDB.h"
#include "core/program/DiscoveryHello.h"
#include "core/switch/SwitchLibrary.h"
#include "widgets/WaitCursor.h"
#include "widgets/WriteReport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

static_assert(CpropStatus_Overview1::LastSeenColumn == DeviceColumnCount, "Last seen follows the pass's columns");

namespace {

// Reports a committed in-place edit of a name (an empty text included);
// a cancelled edit never reaches setModelData. Its cells are as tall as one
// with the reset mark's icon, so every row of the list has one height.
class NameEditDelegate : public ShapedTextDelegate {
    Q_OBJECT
public:
    using ShapedTextDelegate::ShapedTextDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem marked(option);
        initStyleOption(&marked, index);
        marked.features |= QStyleOptionViewItem::HasDecoration;
        const QWidget *view = option.widget;
        const QSize withIcon = (view ? view->style() : QApplication::style())
                                   ->sizeFromContents(QStyle::CT_ItemViewItem, &marked, QSize(), view);
        return ShapedTextDelegate::sizeHint(option, index).expandedTo(QSize(0, withIcon.height()));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            emit nameCommitted(index.row(), edit->text());
    }

signals:
    void nameCommitted(int row, const QString &name) const;
};

// Sorts numerically on the value a cell keeps beside its text (the age
// behind "Last seen"); other cells by their text.
class DeviceItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, Qt::UserRole), theirs = other.data(column, Qt::UserRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toInt() < theirs.toInt();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// A switch that has missed two hellos, or whose system register did not
// answer, is shown greyed.
bool answersHellos(const DeviceRow &row, int helloInterval) {
    return !row.value(DeviceSystemInfo).isEmpty() && row.age <= 2 * helloInterval;
}

// The reset warning: its text and OK as always, and two answers beside.
ResetAnswer askAboutReset(const MacAddress &mac) {
    MessageBoxRequest request;
    request.text = resetWarningText(mac);
    request.caption = QStringLiteral("warning");
    request.icon = QMessageBox::Warning;
    request.buttons = QMessageBox::Ok | QMessageBox::Apply | QMessageBox::Ignore;
    request.defaultButton = QMessageBox::Ok;
    request.informativeText = resetWarningDetails(mac);
    request.buttonTexts = {{QMessageBox::Apply, QStringLiteral("Load configuration now")},
                           {QMessageBox::Ignore, QStringLiteral("Acknowledge")}};
    request.escapeButton = QMessageBox::Ok;
    switch (showMessageBox(request)) {
    case QMessageBox::Apply: return ResetAnswer::LoadConfiguration;
    case QMessageBox::Ignore: return ResetAnswer::Acknowledge;
    default: return ResetAnswer::Leave;
    }
}

// What the user is told about a reset besides its warning (a reload that
// fails again is only told by a pass); callable from the pass's worker.
ResetHooks resetReports() {
    ResetHooks hooks;
    hooks.ask = askAboutReset;
    hooks.noConfigurationFile = [](const QString &path) {
        showMessageBox(QStringLiteral("file %1 not exist!!").arg(path), QStringLiteral("warning"));
    };
    return hooks;
}

// Sets an item's data only when it differs: a write of the same value still
// repaints the row.
void setIfDiffers(QTreeWidgetItem *item, int column, int role, const QVariant &value) {
    if (item->data(column, role) != value)
        item->setData(column, role, value);
}

// Beside the name of a row whose reset is not handled.
constexpr int ResetPendingRole = Qt::UserRole + 1;

const QString &resetMarkText() {
    static const QString text = QStringLiteral(" (reset)");
    return text;
}

// A report list that lays out rows just added at once, and shows or hides
// its scroll bar for them, before it paints: left to its timer and its
// queued scroll bar update, a list that gains its scroll bar with the rows
// paints once without it and again with it.
class ReportList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void layOutAddedRows() {
        executeDelayedItemsLayout();
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
    }
};

void layOutAddedRows(QTreeWidget *list) { static_cast<ReportList *>(list)->layOutAddedRows(); }

QTreeWidget *reportList(const QString &objectName, const QStringList &headers, const QList<int> &widths,
                        QWidget *parent) {
    auto *list = new ReportList(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new ShapedTextDelegate(list));
    list->setHeaderLabels(headers);
    list->header()->setTextElideMode(Qt::ElideRight); // "Speed Du…", not a cut word
    for (int column = 0; column < widths.size(); ++column)
        list->header()->resizeSection(column, widths[column]);
    return list;
}

} // namespace

CpropStatus_Overview1::CpropStatus_Overview1(QWidget *parent)
    : PropertyPage(QStringLiteral("Overview"), parent),
      devices_(reportList(QStringLiteral("deviceList"),
                          {QStringLiteral("Name"), QStringLiteral("MAC Address"), QStringLiteral("Chip"),
                           QStringLiteral("Vendor"), QStringLiteral("System Info"), QStringLiteral("Last seen")},
                          {100, 180, 100, 100, 100, 100}, this)),
      topology_(reportList(QStringLiteral("topologyList"),
                           {QStringLiteral("Down Link MAC"), QStringLiteral("Down Link Port"), QStringLiteral(" "),
                            QStringLiteral("Up Link Address"), QStringLiteral("Up Link Port")},
                           {220, 100, 50, 220, 100}, this)),
      update_(new QPushButton(QStringLiteral("Update"), this)),
      editDatabase_(new QPushButton(QStringLiteral("Edit Switch database"), this)), lastSeenTimer_(new QTimer(this)),
      earlyTopology_(new QTimer(this)) {
    setObjectName(QStringLiteral("overviewPage"));
    // Text-only rows, all of one height: a changed row needs no measuring,
    // which is most of what refilling 500 links in place would cost.
    // The same for the devices: measuring each new row's cells is most of
    // what listing a pass's rows would cost (their names' delegate makes
    // every row as tall as one with an icon).
    topology_->setUniformRowHeights(true);
    devices_->setUniformRowHeights(true);
    lastSeenTimer_->setInterval(LastSeenUpdateMs);
    connect(lastSeenTimer_, &QTimer::timeout, this, &CpropStatus_Overview1::updateLastSeen);
    earlyTopology_->setSingleShot(true);
    earlyTopology_->setInterval(RowBatchIntervalMs);
    connect(earlyTopology_, &QTimer::timeout, this, [this] {
        if (pass_.isRunning())
            refillTopology();
    });

    devices_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *names = new NameEditDelegate(devices_);
    devices_->setItemDelegateForColumn(DeviceName, names);
    connect(names, &NameEditDelegate::nameCommitted, this, &CpropStatus_Overview1::storeName);
    connect(devices_, &QTreeWidget::itemDoubleClicked, this, &CpropStatus_Overview1::OnRename);
    // Sortable by any column; the pass's order stands until a header is clicked.
    devices_->header()->setSortIndicatorClearable(true);
    devices_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    devices_->setSortingEnabled(true);
    devices_->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addDeviceAction = [this](const QString &text, const QString &objectName, auto slot,
                                        const QKeySequence &key = {}) {
        auto *action = new QAction(text, devices_);
        action->setObjectName(objectName);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        devices_->addAction(action);
    };
    addDeviceAction(QStringLiteral("Rename"), QStringLiteral("renameAction"), &CpropStatus_Overview1::OnRename,
                    QKeySequence(Qt::Key_F2));
    addDeviceAction(QStringLiteral("Select as active switch"), QStringLiteral("selectActiveAction"),
                    &CpropStatus_Overview1::OnSelectAsActiveSwitch);
    addDeviceAction(QStringLiteral("Edit in switch database"), QStringLiteral("editDatabaseAction"),
                    &CpropStatus_Overview1::OnEditSwitchDatabase);
    addDeviceAction(QStringLiteral("Handle reset..."), QStringLiteral("handleResetAction"),
                    &CpropStatus_Overview1::OnHandleReset);
    handleReset_ = devices_->actions().constLast();
    handleReset_->setEnabled(false);
    connect(devices_, &QTreeWidget::itemSelectionChanged, this, &CpropStatus_Overview1::updateResetAction);

    update_->setObjectName(QStringLiteral("overviewUpdate"));
    editDatabase_->setObjectName(QStringLiteral("overviewEditDatabase"));
    for (QPushButton *button : {update_, editDatabase_})
        button->setAutoDefault(false);
    connect(update_, &QPushButton::clicked, this, &CpropStatus_Overview1::refresh);
    connect(editDatabase_, &QPushButton::clicked, this, &CpropStatus_Overview1::OnEditSwitchDatabase);
    connect(&pass_, &WorkerTask::finished, this, [this] {
        update_->setEnabled(true);
        updateResetAction();
        // Now that the pass read each switch's port map: an early refill
        // could number ports only by chip port.
        earlyTopology_->stop();
        refillTopology();
        dropRowsNotListed();
        showActiveSwitch();
        for (const auto &[text, mac] : std::exchange(afterPassOutcomes_, {}))
            reportSwitchOutcome(text, mac);
        emit discoveryPassFinished();
        if (std::exchange(refreshPending_, false))
            refresh();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(update_);
    buttons->addWidget(editDatabase_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Discovered device information: "), this));
    layout->addWidget(devices_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Network topology link vector:"), this));
    layout->addWidget(topology_, 1);
    layout->addLayout(buttons);
}

CpropStatus_Overview1::~CpropStatus_Overview1() {
    // The pass reaches the device list until it ends.
    pass_.requestStop();
    pass_.waitForFinished();
}

void CpropStatus_Overview1::setSwitchSelectorRefill(std::function<void()> refill) {
    refillSelector_ = std::move(refill);
}

void CpropStatus_Overview1::setActiveSwitchChooser(std::function<void(const MacAddress &)> choose) {
    chooseActiveSwitch_ = std::move(choose);
}

QString CpropStatus_Overview1::lastSeenText(int ageSeconds) { return ::lastSeenText(ageSeconds); }

void CpropStatus_Overview1::updateLastSeen() {
    QHash<QString, int> ages;
    for (const DiscoveredSwitch &sw : library().switches())
        ages.insert(sw.mac.text(), sw.age);
    for (int row = 0; row < devices_->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = devices_->topLevelItem(row);
        const auto age = ages.constFind(item->text(DeviceMac));
        if (age == ages.constEnd() || item->data(LastSeenColumn, Qt::UserRole) == *age)
            continue;
        item->setText(LastSeenColumn, lastSeenText(*age));
        item->setData(LastSeenColumn, Qt::UserRole, *age);
    }
}

void CpropStatus_Overview1::showEvent(QShowEvent *event) {
    PropertyPage::showEvent(event);
    updateLastSeen();
    lastSeenTimer_->start();
}

void CpropStatus_Overview1::hideEvent(QHideEvent *event) {
    lastSeenTimer_->stop();
    PropertyPage::hideEvent(event);
}

void CpropStatus_Overview1::showActiveSwitch() {
    const QString active = activeSwitchMac().text();
    for (int row = 0; row < devices_->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = devices_->topLevelItem(row);
        const bool bold = item->text(DeviceMac) == active;
        if (item->font(0).bold() == bold)
            continue;
        for (int column = 0; column < devices_->columnCount(); ++column) {
            QFont font = item->font(column);
            font.setBold(bold);
            item->setFont(column, font);
        }
    }
}

bool CpropStatus_Overview1::isDiscoveryBusy() const { return pass_.isRunning() || refreshPending_; }

void CpropStatus_Overview1::onInitPage() { refresh(); }

void CpropStatus_Overview1::refresh() {
    if (pass_.isRunning()) {
        refreshPending_ = true;
        return;
    }
    sendDiscoveryHellos(library());
    startPass();
    earlyTopology_->start();
}

void CpropStatus_Overview1::startPass() {
    DiscoveryPassHooks hooks;
    hooks.clear = [this] { beginListing(); };
    hooks.addRows = [this](const QList<DeviceRow> &rows) { listRows(rows); };
    hooks.progress = [this](int done, int total) { emit discoveryProgress(done, total); };
    hooks.summary = [this](const DiscoveryPassSummary &summary) {
        emit discoverySummary(summary.switches, summary.silent);
    };
    hooks.reset = resetReports();
    // Told once the pass ended: its progress takes the status line until then.
    hooks.reset.reloadFailedAgain = [this](const MacAddress &mac) {
        const QString text = reloadFailedAgainText(switchLabel(mac), QTime::currentTime());
        runOnUiThread([&] { afterPassOutcomes_.append({text, mac}); });
    };
    hooks.resetHandled = [this](const MacAddress &mac) {
        if (QTreeWidgetItem *item = deviceItem(mac))
            showResetMark(item, false);
    };
    hooks.afterPass = refillSelector_;
    update_->setEnabled(false);
    handleReset_->setEnabled(false); // a pass handles resets meanwhile
    pass_.start(
        [hooks, &network = library()](const std::atomic<bool> &stop) { runDiscoveryPass(hooks, stop, network); });
}

void CpropStatus_Overview1::beginListing() {
    unlisted_.clear();
    for (int row = 0; row < devices_->topLevelItemCount(); ++row)
        unlisted_.insert(devices_->topLevelItem(row)->text(DeviceMac), devices_->topLevelItem(row));
    listed_ = 0;
}

void CpropStatus_Overview1::listRows(const QList<DeviceRow> &rows) {
    // Placed in the pass's order, then sorted only when the user chose a column.
    const bool passOrder = devices_->header()->sortIndicatorSection() < 0;
    devices_->setSortingEnabled(false);
    QList<QTreeWidgetItem *> added; // new rows go in together: one insertion, one repaint
    int addAt = listed_;
    const auto insertAdded = [&] {
        devices_->insertTopLevelItems(passOrder ? addAt : devices_->topLevelItemCount(), added);
        added.clear();
    };
    for (const DeviceRow &row : rows) {
        QTreeWidgetItem *item = unlisted_.take(row.value(DeviceMac));
        if (!item) {
            item = new DeviceItem;
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            if (added.isEmpty())
                addAt = listed_;
            added.append(item);
        } else {
            if (!added.isEmpty())
                insertAdded();
            if (passOrder && devices_->topLevelItem(listed_) != item) {
                devices_->takeTopLevelItem(devices_->indexOfTopLevelItem(item));
                devices_->insertTopLevelItem(listed_, item);
            }
        }
        showRow(item, row);
        ++listed_;
    }
    const bool grew = !added.isEmpty() || addAt != listed_;
    if (!added.isEmpty())
        insertAdded();
    devices_->setSortingEnabled(true);
    showActiveSwitch();
    if (grew)
        layOutAddedRows(devices_);
}

void CpropStatus_Overview1::showRow(QTreeWidgetItem *item, const DeviceRow &row) {
    for (int column = 0; column < DeviceColumnCount; ++column)
        item->setText(column,
                      column == DeviceSystemInfo && showsResetMark(item) ? row[column] + resetMarkText() : row[column]);
    item->setText(LastSeenColumn, lastSeenText(row.age));
    setIfDiffers(item, LastSeenColumn, Qt::UserRole, row.age);
    const bool answers = answersHellos(row, library().helloInterval());
    const QVariant greyed =
        answers ? QVariant() : QVariant(devices_->palette().brush(QPalette::Disabled, QPalette::Text));
    for (int column = 0; column < devices_->columnCount(); ++column)
        setIfDiffers(item, column, Qt::ForegroundRole, greyed);
    setIfDiffers(item, DeviceName, Qt::ToolTipRole,
                 answers ? QVariant() : QVariant(QStringLiteral("This switch does not answer")));
    if (row.resetPending != showsResetMark(item))
        showResetMark(item, row.resetPending);
}

void CpropStatus_Overview1::dropRowsNotListed() {
    for (QTreeWidgetItem *item : std::exchange(unlisted_, {}))
        delete item;
}

QTreeWidgetItem *CpropStatus_Overview1::deviceItem(const MacAddress &mac) const {
    const QString text = mac.text();
    for (int row = 0; row < devices_->topLevelItemCount(); ++row)
        if (devices_->topLevelItem(row)->text(DeviceMac) == text)
            return devices_->topLevelItem(row);
    return nullptr;
}

void CpropStatus_Overview1::showResetMark(QTreeWidgetItem *item, bool pending) {
    QString info = item->text(DeviceSystemInfo);
    if (info.endsWith(resetMarkText()))
        info.chop(resetMarkText().size());
    item->setText(DeviceSystemInfo, pending ? info + resetMarkText() : info);
    item->setIcon(DeviceName, pending ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    item->setData(DeviceName, ResetPendingRole, pending);
    const QString tip = pending ? QStringLiteral("Reset since its last reset was handled (right-click, \"Handle "
                                                 "reset...\")")
                                : QString();
    item->setToolTip(DeviceSystemInfo, tip);
    updateResetAction();
}

bool CpropStatus_Overview1::showsResetMark(const QTreeWidgetItem *item) {
    return item && item->data(DeviceName, ResetPendingRole).toBool();
}

void CpropStatus_Overview1::updateResetAction() {
    handleReset_->setEnabled(!pass_.isRunning() && showsResetMark(firstSelectedDevice()));
}

void CpropStatus_Overview1::OnHandleReset() {
    QTreeWidgetItem *item = firstSelectedDevice();
    if (pass_.isRunning() || !showsResetMark(item))
        return; // the pass handles resets meanwhile
    const std::optional<MacAddress> mac = MacAddress::fromText(item->text(DeviceMac));
    if (!mac)
        return;
    const ResetHooks hooks = resetReports();
    const ResetAnswer answer = askAboutReset(*mac);
    bool pending = true;
    {
        WaitCursor wait;
        const auto registers = library().registers({*mac, authKeyOf(mac->text())});
        pending = answerReset(*registers, answer, hooks, library());
    }
    if (QTreeWidgetItem *still = deviceItem(*mac)) // the box let other events run
        showResetMark(still, pending);
}

// Row by row in place: the cells that read as before are not repainted.
void CpropStatus_Overview1::refillTopology() {
    const QList<QStringList> rows = readTopologyRows(false, library());
    const int kept = std::min(int(rows.size()), topology_->topLevelItemCount());
    for (int row = 0; row < kept; ++row) {
        QTreeWidgetItem *item = topology_->topLevelItem(row);
        for (int column = 0; column < rows[row].size(); ++column)
            item->setText(column, rows[row][column]);
    }
    while (topology_->topLevelItemCount() > rows.size())
        delete topology_->takeTopLevelItem(topology_->topLevelItemCount() - 1);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size() - kept);
    for (qsizetype row = kept; row < rows.size(); ++row)
        items.append(new QTreeWidgetItem(rows[row]));
    if (!items.isEmpty()) {
        topology_->addTopLevelItems(items);
        layOutAddedRows(topology_);
    }
}

void CpropStatus_Overview1::OnEditSwitchDatabase() {
    CSwitchDB(this).exec();
    refresh();
}

QTreeWidgetItem *CpropStatus_Overview1::firstSelectedDevice() const {
    for (int row = 0; row < devices_->topLevelItemCount(); ++row)
        if (devices_->topLevelItem(row)->isSelected())
            return devices_->topLevelItem(row);
    return nullptr;
}

void CpropStatus_Overview1::OnRename() {
    if (QTreeWidgetItem *item = firstSelectedDevice())
        devices_->editItem(item, DeviceName);
}

void CpropStatus_Overview1::OnSelectAsActiveSwitch() {
    QTreeWidgetItem *item = firstSelectedDevice();
    if (!item || !chooseActiveSwitch_)
        return;
    if (const auto mac = MacAddress::fromText(item->text(DeviceMac)))
        chooseActiveSwitch_(*mac);
}

void CpropStatus_Overview1::storeName(int row, const QString &name) {
    QTreeWidgetItem *item = devices_->topLevelItem(row);
    if (!item)
        return;
    item->setText(DeviceName, name);
    settingsFile().writeString(Ini::System, item->text(DeviceMac).left(127), name);
    refillTopology();
    if (refillSelector_)
        refillSelector_();
}

#include "propStatus_Overview1.moc"
