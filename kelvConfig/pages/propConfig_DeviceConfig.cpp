#include "pages/propConfig_DeviceConfig.h"

#include "core/config/DeviceConfig.h"
#include "widgets/AccessibleNames.h"
#include "widgets/NamedButton.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CpropConfig_DeviceConfig::CpropConfig_DeviceConfig(QWidget *parent)
    : SwitchPage(QStringLiteral("Device Features"), RefreshPolicy::WhenSwitchChanged, parent),
      enable_(new QRadioButton(QStringLiteral("Enable"), this)),
      disable_(new QRadioButton(QStringLiteral("Disable"), this)), routerPorts_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("deviceFeaturesPage"));
    enable_->setObjectName(QStringLiteral("igmpEnable"));
    disable_->setObjectName(QStringLiteral("igmpDisable"));
    for (QRadioButton *choice : {enable_, disable_})
        choice->setAccessibleName(choiceAccessibleName(QStringLiteral("IGMP Snooping"), choice->text()));
    auto *igmp = new QButtonGroup(this);
    igmp->addButton(enable_);
    igmp->addButton(disable_);
    routerPorts_->setObjectName(QStringLiteral("routerPortReport"));
    routerPorts_->setEnabled(false); // display only
    QPushButton *refreshButton = namedButton(QStringLiteral("Refresh"), QStringLiteral("deviceFeaturesRefresh"), this);
    QPushButton *updateButton = namedButton(QStringLiteral("Update"), QStringLiteral("deviceFeaturesUpdate"), this);
    connect(refreshButton, &QPushButton::clicked, this, &CpropConfig_DeviceConfig::refresh);
    connect(updateButton, &QPushButton::clicked, this, &CpropConfig_DeviceConfig::update);

    auto *choice = new QHBoxLayout;
    choice->addWidget(enable_);
    choice->addWidget(disable_);
    choice->addStretch(1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("IGMP Snooping:"), choice);
    form->addRow(QStringLiteral("Router port report:"), routerPorts_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttonRow({refreshButton, updateButton}));

    showsConfigSection(deviceConfigSection().name());
    tracksSettings(updateButton);
}

RegisterStatus CpropConfig_DeviceConfig::readSwitch(const SwitchContext &sw) {
    const auto reading = DeviceConfig::readFeatures(sw.registers());
    if (reading.value.igmpSnooping)
        (*reading.value.igmpSnooping ? enable_ : disable_)->setChecked(true);
    if (reading.value.routerPorts)
        routerPorts_->setText(*reading.value.routerPorts);
    return reading.status();
}

void CpropConfig_DeviceConfig::update() {
    const bool enable = enable_->isChecked();
    updateSwitch([enable](const SwitchContext &sw) { return DeviceConfig::writeIgmpSnooping(sw.registers(), enable); });
}
