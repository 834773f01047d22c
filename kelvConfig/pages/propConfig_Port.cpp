#include "pages/propConfig_Port.h"

#include "core/config/PortConfig.h"
#include "core/switch/PortRegisterModel.h"
#include "dialogs/configPortDlg.h"
#include "widgets/colorlistctrl.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

CpropConfig_Port::CpropConfig_Port(QWidget *parent)
    : SwitchPage(QStringLiteral("Port Configuration"), RefreshPolicy::EveryActivation, parent),
      list_(new CColorListCtrl(PortConfigColumn::Count, this)),
      configButton_(new QPushButton(QStringLiteral("Config"), this)) {
    setObjectName(QStringLiteral("portConfigPage"));
    list_->setObjectName(QStringLiteral("portConfigList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection); // the ports "Config" starts with
    configButton_->setObjectName(QStringLiteral("portConfigButton"));
    configButton_->setAutoDefault(false);
    connect(configButton_, &QPushButton::clicked, this, &CpropConfig_Port::configPorts);
    showsConfigSection(portConfigSection().name());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(configButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
}

// Initialisation is followed at once by the first activation, so the first
// showing reads the switch once, from there.
void CpropConfig_Port::onInitPage() { list_->setupColumns(portConfigHeaders(), portConfigWidthPercents()); }

RegisterStatus CpropConfig_Port::readSwitch(const SwitchContext &sw) {
    list_->deleteAllRows();
    const PortConfigReading reading = readPortConfigRows(sw.registers(), sw.portCount(), sw.variant(), sw.rates());
    for (const PortConfigRow &row : reading.value) {
        const int index = list_->insertRow(row.texts, list_->rowCount());
        list_->setCellTextColor(row.enabledColor, index, PortConfigColumn::Enabled);
        list_->setCellTextColor(row.trunkColor, index, PortConfigColumn::TrunkSetting);
    }
    return reading.status();
}

const RegisterMessageTable &CpropConfig_Port::registerMessages() const {
    static const QString caption = QStringLiteral("get register error");
    static const RegisterMessageTable table{
        {RegisterOp::Read, PortRegister::PortDisableLow,
         [](const RegisterError &error) {
             return RegisterMessage{macEqualsAddressText(error), caption};
         }},
        {RegisterOp::Read, PortRegister::PortDisableHigh,
         [](const RegisterError &error) {
             return RegisterMessage{macColonAddressText(error), caption};
         }},
    };
    return table; // every other read: the standard text
}

PortSet CpropConfig_Port::selectedPorts() const {
    PortSet ports;
    for (const QModelIndex &row : list_->selectionModel()->selectedRows())
        ports.set(row.row()); // row u shows user port u
    return ports;
}

void CpropConfig_Port::configPorts() {
    CConfigPortDlg dialog(switchForOperation(), selectedPorts(), this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}
