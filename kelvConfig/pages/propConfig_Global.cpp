#include "pages/propConfig_Global.h"

#include "core/config/GlobalConfig.h"
#include "widgets/NamedButton.h"

#include <QGridLayout>
#include <QVBoxLayout>

CpropConfig_Global::CpropConfig_Global(QWidget *parent)
    : SwitchPage(QStringLiteral("Global Configuration"), RefreshPolicy::WhenSwitchChanged, parent) {
    setObjectName(QStringLiteral("globalConfigPage"));
    auto *choices = new QGridLayout;
    backPressure_ = std::make_unique<EnableDisableChoice>(QStringLiteral("Half Duplex Back Pressure Flow Control:"),
                                                          QStringLiteral("backPressure"), choices, 0, this);
    broadcastStorm_ = std::make_unique<EnableDisableChoice>(QStringLiteral("Broadcast Storm Filtering Control:"),
                                                            QStringLiteral("broadcastStorm"), choices, 1, this);
    choices->setColumnStretch(3, 1); // keeps each pair next to its label
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addStretch(1);
    layout->addLayout(refreshUpdateRow(
        QStringLiteral("global"), this, [this] { refresh(); }, [this] { updateSwitchSettings(); }));
    showsConfigSection(globalConfigSection().name());
    tracksSettings(findChild<QAbstractButton *>(QStringLiteral("globalUpdate")));
}

CpropConfig_Global::~CpropConfig_Global() = default;

GlobalSettings CpropConfig_Global::choices() const { return {backPressure_->isEnable(), broadcastStorm_->isEnable()}; }

void CpropConfig_Global::updateSwitchSettings() {
    const GlobalSettings settings = choices();
    updateSwitch([&](const SwitchContext &sw) { return updateGlobalSettings(sw.registers(), settings); });
}

RegisterStatus CpropConfig_Global::readSwitch(const SwitchContext &sw) {
    const RegisterResult<GlobalSettings> settings = readGlobalSettings(sw.registers());
    if (!settings)
        return settings.error();
    backPressure_->choose(settings->backPressure);
    broadcastStorm_->choose(settings->broadcastStormFilter);
    return registerDone();
}
