#include "pages/propStatus_PortStatus.h"

#include "widgets/colorlistctrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CpropStatus_PortStatus::CpropStatus_PortStatus(QWidget *parent)
    : SwitchPage(QStringLiteral("Port Status"), RefreshPolicy::EveryActivation, parent),
      list_(new CColorListCtrl(PortStatusColumnCount, this)), readAt_(new QLabel(this)),
      refreshButton_(new QPushButton(QStringLiteral("Refresh"), this)) {
    setObjectName(QStringLiteral("portStatusPage"));
    list_->setObjectName(QStringLiteral("portStatusList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    readAt_->setObjectName(QStringLiteral("portStatusReadAt"));
    readAt_->hide();
    refreshButton_->setObjectName(QStringLiteral("portStatusRefresh"));
    refreshButton_->setAutoDefault(false);
    connect(refreshButton_, &QPushButton::clicked, this, &CpropStatus_PortStatus::refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(readAt_);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
}

QString CpropStatus_PortStatus::readAtText(const QTime &at) {
    return QStringLiteral("Read at %1; the last refresh failed").arg(at.toString(QStringLiteral("HH:mm:ss")));
}

// Initialisation is followed at once by the first activation, so the first
// showing reads the switch once, from there.
void CpropStatus_PortStatus::onInitPage() { list_->setupColumns(portStatusHeaders(), portStatusWidthPercents()); }

RegisterStatus CpropStatus_PortStatus::readSwitch(const SwitchContext &sw) {
    const auto rows = readPortStatusRows(sw.registers(), sw.portCount(), sw.variant());
    if (rows) {
        last_ = Reading{sw.mac(), *rows, QTime::currentTime()};
        showRows(*rows, false);
        readAt_->hide();
        return registerDone();
    }
    // Rows of another switch would pass for this one's.
    if (last_ && last_->mac != sw.mac())
        last_.reset();
    showRows(last_ ? last_->rows : QList<PortStatusRow>{}, true);
    readAt_->setVisible(last_.has_value());
    if (last_)
        readAt_->setText(readAtText(last_->at));
    return rows.error();
}

void CpropStatus_PortStatus::showRows(const QList<PortStatusRow> &rows, bool old) {
    list_->deleteAllRows();
    for (const PortStatusRow &row : rows) {
        const int index = list_->insertRow(row.texts, list_->rowCount());
        if (old) {
            for (int column = 0; column < PortStatusColumnCount; ++column)
                list_->setCellTextColor(CColorListCtrl::DARKGRAY, index, column);
            continue;
        }
        list_->setCellTextColor(row.linkedColor, index, LinkedColumn);
        list_->setCellTextColor(row.trunkColor, index, TrunkColumn);
    }
}
