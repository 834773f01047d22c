#include "pages/propStatus_PortStatus.h"

#include "core/ActiveSwitch.h"
#include "widgets/MessageBox.h"
#include "core/PortMap.h"
#include "core/PortStatusRows.h"
#include "core/ProgramState.h"
#include "widgets/WaitCursor.h"
#include "widgets/colorlistctrl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CpropStatus_PortStatus::CpropStatus_PortStatus(QWidget *parent)
    : PropertyPage(QStringLiteral("Port Status"), parent), list_(new CColorListCtrl(PortStatusColumnCount, this)),
      refreshButton_(new QPushButton(QStringLiteral("Refresh"), this)) {
    setObjectName(QStringLiteral("portStatusPage"));
    list_->setObjectName(QStringLiteral("portStatusList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    refreshButton_->setObjectName(QStringLiteral("portStatusRefresh"));
    refreshButton_->setAutoDefault(false);
    connect(refreshButton_, &QPushButton::clicked, this, &CpropStatus_PortStatus::refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(refreshButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
}

void CpropStatus_PortStatus::onInitPage() { list_->setupColumns(portStatusHeaders(), portStatusWidthPercents()); }

void CpropStatus_PortStatus::onSetActive() { refresh(); }

void CpropStatus_PortStatus::refresh() {
    if (DiscoveredSwitchCount.load() == 0)
        return;
    std::optional<QList<PortStatusRow>> rows;
    {
        WaitCursor wait;
        list_->deleteAllRows();
        // One identity for the whole refresh, so every read goes to the same switch.
        const SwitchIdentity id = activeSwitch().identity();
        rows = readPortStatusRows(
            activeSwitch().portCount(),
            [&](int reg, int *value) { return opGetSwitchRegister(id.mac.data(), id.authKey, reg, value) == 0; },
            userToChipPort);
        for (const PortStatusRow &row : rows.value_or(QList<PortStatusRow>{})) {
            const int index = list_->insertRow(row.texts, list_->rowCount());
            list_->setCellTextColor(row.linkedColor, index, LinkedColumn);
            list_->setCellTextColor(row.trunkColor, index, TrunkColumn);
        }
    }
    if (!rows)
        showErrorBox(QStringLiteral("get register error"), this);
}
