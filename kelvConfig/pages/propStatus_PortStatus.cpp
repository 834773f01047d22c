#include "pages/propStatus_PortStatus.h"

#include "core/status/PortStatusRows.h"
#include "widgets/colorlistctrl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CpropStatus_PortStatus::CpropStatus_PortStatus(QWidget *parent)
    : SwitchPage(QStringLiteral("Port Status"), RefreshPolicy::EveryActivation, parent),
      list_(new CColorListCtrl(PortStatusColumnCount, this)),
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

// Initialisation is followed at once by the first activation, so the first
// showing reads the switch once, from there.
void CpropStatus_PortStatus::onInitPage() { list_->setupColumns(portStatusHeaders(), portStatusWidthPercents()); }

RegisterStatus CpropStatus_PortStatus::readSwitch(const SwitchContext &sw) {
    list_->deleteAllRows();
    const auto rows = readPortStatusRows(sw.registers(), sw.portCount(), sw.variant());
    if (!rows)
        return rows.error();
    for (const PortStatusRow &row : *rows) {
        const int index = list_->insertRow(row.texts, list_->rowCount());
        list_->setCellTextColor(row.linkedColor, index, LinkedColumn);
        list_->setCellTextColor(row.trunkColor, index, TrunkColumn);
    }
    return registerDone();
}
