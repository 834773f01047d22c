#include "pages/propConfig_Vlan.h"

#include "core/vlan/SaveVlan.h"
#include "core/vlan/VlanConfigSection.h"
#include "core/vlan/VlanTable.h"
#include "dialogs/PortTagCtrlDlg.h"
#include "dialogs/configVlanDlg.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WaitCursor.h"
#include "widgets/colorlistctrl.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every failure of Save Vlan has one text.
const RegisterMessageTable &saveVlanMessages() {
    static const RegisterMessageTable table{
        fixedMessage(std::nullopt, std::nullopt, saveVlanFailedText(), QStringLiteral("error"))};
    return table;
}

// A second handle on the same switch, for a dialog; nothing while no switch
// is discovered (the dialog then only shows).
std::optional<SwitchContext> dialogSwitch(const SwitchContext &sw) {
    if (!sw.environment().switchesDiscovered())
        return std::nullopt;
    return sw.again();
}

} // namespace

// What a list refresh hands to the UI thread: the entries read and the
// layout of the switch they were read from.
struct CpropConfig_Vlan::ShownList {
    VlanListReading reading;
    PortLayout layout;
};

CpropConfig_Vlan::CpropConfig_Vlan(QWidget *parent)
    : SwitchPage(QStringLiteral("Vlan Configuration"), RefreshPolicy::WhenSwitchChanged, parent),
      list_(new CColorListCtrl(VlanListColumn::Count, this)) {
    setObjectName(QStringLiteral("vlanConfigPage"));
    list_->setObjectName(QStringLiteral("vlanList"));
    list_->setAccessibleName(QStringLiteral("Vlans of the switch"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(list_, &CColorListCtrl::doubleClicked, this, [this] { editVlan(); });

    QPushButton *refreshButton = namedButton(QStringLiteral("&Refresh"), QStringLiteral("vlanRefresh"), this);
    QPushButton *add = namedButton(QStringLiteral("&Add Vlan"), QStringLiteral("addVlan"), this);
    QPushButton *edit = namedButton(QStringLiteral("&Edit Vlan"), QStringLiteral("editVlan"), this);
    QPushButton *remove = namedButton(QStringLiteral("&Delete Vlan"), QStringLiteral("deleteVlan"), this);
    QPushButton *tags = namedButton(QStringLiteral("&TAG Control"), QStringLiteral("tagControl"), this);
    QPushButton *save = namedButton(QStringLiteral("&Save Vlan"), QStringLiteral("saveVlan"), this);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(add, &QPushButton::clicked, this, &CpropConfig_Vlan::addVlan);
    connect(edit, &QPushButton::clicked, this, &CpropConfig_Vlan::editVlan);
    connect(remove, &QPushButton::clicked, this, &CpropConfig_Vlan::deleteVlan);
    connect(tags, &QPushButton::clicked, this, &CpropConfig_Vlan::tagControl);
    connect(save, &QPushButton::clicked, this, &CpropConfig_Vlan::saveVlan);
    actions_ = {add, edit, remove, tags, save};

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttonRow({refreshButton, add, edit, remove, tags, save}));

    setWorkerRefresh(
        [](const SwitchContext &sw, const std::atomic<bool> &stop) {
            return ShownList{readVlanList(sw.registers(), stop), sw.layout()};
        },
        [this](const ShownList &shown) { showList(shown); });
    showsConfigSection(vlanConfigSection().name());
}

void CpropConfig_Vlan::onInitPage() { list_->setupColumns(vlanListHeaders(), vlanListWidthPercents()); }

// A failed refresh shows what it read before the failure, without a message.
void CpropConfig_Vlan::showList(const ShownList &shown) {
    list_->deleteAllRows();
    for (const VlanEntry &entry : shown.reading.value)
        list_->insertRow(vlanRowTexts(entry, shown.layout.variant, shown.layout.portCount), list_->rowCount());
}

std::optional<std::pair<int, int>> CpropConfig_Vlan::selectedEntry() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int row = std::min_element(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
                        return a.row() < b.row();
                    })->row();
    const std::optional<int> entry = vlanEntryOfText(list_->cellText(row, VlanListColumn::Number));
    if (!entry)
        return std::nullopt;
    return std::pair{row, *entry};
}

int CpropConfig_Vlan::rowOfEntry(int entry) const {
    for (int row = 0; row < list_->rowCount(); ++row)
        if (vlanEntryOfText(list_->cellText(row, VlanListColumn::Number)) == entry)
            return row;
    return -1;
}

void CpropConfig_Vlan::addVlan() {
    // The search does not wait for a discovered switch; the dialog does.
    const SwitchContext sw = switchAsItIs();
    std::optional<RegisterResult<std::optional<int>>> found;
    {
        WaitCursor wait;
        found.emplace(findFreeVlanEntry(sw.registers(), sw.clock()));
    }
    if (!*found || !found->value()) // a failed search and a full table show nothing
        return;
    const int entry = *found->value();
    CConfigVlanDlg dialog(entry, dialogSwitch(sw), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RegisterResult<VlanEntry> added = readVlanEntry(sw.registers(), entry);
    if (!added)
        return reportRegisterError(added.error());
    list_->insertRow(vlanRowTexts(*added, sw.variant(), sw.portCount()), list_->rowCount());
}

void CpropConfig_Vlan::editVlan() {
    std::optional<SwitchContext> sw = switchForOperation();
    const std::optional<std::pair<int, int>> selected = selectedEntry();
    if (!sw || !selected)
        return;
    const int entry = selected->second;
    CConfigVlanDlg dialog(entry, dialogSwitch(*sw), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RegisterResult<VlanEntry> edited = readVlanEntry(sw->registers(), entry);
    if (!edited)
        return reportRegisterError(edited.error());
    // A refresh may have ended while the dialog was open: the entry's row now.
    const int row = rowOfEntry(entry);
    const QStringList texts = vlanRowTexts(*edited, sw->variant(), sw->portCount());
    for (int column = VlanListColumn::Kind; row >= 0 && column < VlanListColumn::Count; ++column)
        list_->setCellText(row, column, texts[column]);
}

void CpropConfig_Vlan::deleteVlan() {
    std::optional<SwitchContext> sw = switchForOperation();
    const std::optional<std::pair<int, int>> selected = selectedEntry();
    if (!sw || !selected)
        return;
    const auto [row, entry] = *selected;
    std::optional<RegisterStatus> cleared;
    {
        WaitCursor wait;
        cleared.emplace(clearVlanEntry(sw->registers(), entry));
    }
    if (!*cleared)
        return reportRegisterError(cleared->error());
    list_->deleteRow(row);
    list_->setFocus();
    list_->selectionModel()->clearSelection();
    if (row < list_->rowCount()) {
        const QModelIndex next = list_->model()->index(row, 0);
        list_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void CpropConfig_Vlan::tagControl() {
    CPortTagCtrlDlg dialog(switchForOperation(), this);
    dialog.exec();
}

void CpropConfig_Vlan::saveVlan() {
    setSaving(true);
    waitUntilIdle(); // a list refresh ends first
    std::optional<SwitchContext> sw = switchForOperation();
    if (!sw) {
        setSaving(false);
        return showErrorBox(saveVlanFailedText(), this);
    }
    const bool started = startOnWorker(
        std::move(*sw), [](const SwitchContext &on, const std::atomic<bool> &) { return ::saveVlan(on.registers()); },
        [this](const RegisterResult<SaveVlanPlan> &saved) {
            setSaving(false);
            if (!saved)
                return showRegisterError(saved.error(), saveVlanMessages(), this);
            if (saved->refused())
                return showErrorBox(saveVlanCollisionText(saved->collisions), this);
            showMessageBox(saveVlanDoneText(), saveVlanDoneCaption(), QMessageBox::NoIcon, QMessageBox::Ok, this);
        });
    if (!started) // only when the page began to close meanwhile
        setSaving(false);
}

void CpropConfig_Vlan::setSaving(bool saving) {
    for (QPushButton *button : actions_)
        button->setEnabled(!saving);
}
