#include "pages/propConfig_QOS.h"

#include "core/config/QosConfig.h"
#include "widgets/NamedButton.h"
#include "widgets/PortCheckGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CpropConfig_QOS::CpropConfig_QOS(QWidget *parent)
    : SwitchPage(QStringLiteral("QoS Configuration"), RefreshPolicy::WhenSwitchChanged, parent),
      ratio_(new QComboBox(this)) {
    setObjectName(QStringLiteral("qosConfigPage"));
    auto *controls = new QGridLayout;
    tosPriority_ = std::make_unique<EnableDisableChoice>(QStringLiteral("TOS/Diff Serv. priority:"),
                                                         QStringLiteral("tosPriority"), controls, 0, this);
    dot1pPriority_ = std::make_unique<EnableDisableChoice>(QStringLiteral("802.1p priority:"),
                                                           QStringLiteral("dot1pPriority"), controls, 1, this);
    adaptedFlowControl_ = std::make_unique<EnableDisableChoice>(
        QStringLiteral("Adapted Flow Control Ability:"), QStringLiteral("adaptedFlowControl"), controls, 2, this);
    ratio_->setObjectName(QStringLiteral("qosRatio"));
    ratio_->addItems(qosRatioItems()); // the item index is the register field
    ratio_->setCurrentIndex(0);
    controls->addWidget(new QLabel(QStringLiteral("Priority Weighted ration (High:Low) :"), this), 3, 0);
    controls->addWidget(ratio_, 3, 1, 1, 2);

    PortCheckGrid::Options portOptions;
    portOptions.title = QStringLiteral("Force Set High-Priority Port");
    portOptions.boxNamePrefix = QStringLiteral("forcedHigh_");
    portOptions.allButtonName = QStringLiteral("qosAllPorts");
    portOptions.noneButtonName = QStringLiteral("qosNoPorts");
    portOptions.allTicks = PortCheckGrid::AllTicks::EveryBox; // G1 and G2 of a 24-port switch too
    ports_ = new PortCheckGrid(portOptions, this);

    controls->setColumnStretch(3, 1); // keeps each pair next to its label
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(ports_);
    layout->addStretch(1);
    layout->addLayout(refreshUpdateRow(
        QStringLiteral("qos"), this, [this] { refresh(); }, [this] { updateSwitchSettings(); }));
    showsConfigSection(qosConfigSection().name());
    tracksSettings(findChild<QAbstractButton *>(QStringLiteral("qosUpdate")));
}

CpropConfig_QOS::~CpropConfig_QOS() = default;

QosChange CpropConfig_QOS::change() const {
    QosChange change;
    change.control = {tosPriority_->isEnable(), dot1pPriority_->isEnable(), adaptedFlowControl_->isEnable(),
                      ratio_->currentIndex()};
    change.forcedHigh = ports_->ports();
    return change;
}

void CpropConfig_QOS::updateSwitchSettings() {
    const QosChange settings = change();
    updateSwitch([&](const SwitchContext &sw) { return updateQosSettings(sw.registers(), settings, sw.variant()); });
}

RegisterStatus CpropConfig_QOS::readSwitch(const SwitchContext &sw) {
    // Decided again for every switch shown, so that selecting a 26-port
    // switch after a 24-port one (or the other way round) gives the boxes
    // that switch has.
    ports_->setPortCount(sw.portCount());
    const RegisterReading<QosSettings> reading = readQosSettings(sw.registers(), sw.variant());
    const QosSettings &read = reading.value;
    if (read.control) {
        tosPriority_->choose(read.control->tosPriority);
        dot1pPriority_->choose(read.control->dot1pPriority);
        adaptedFlowControl_->choose(read.control->adaptedFlowControl);
        ratio_->setCurrentIndex(read.control->ratioIndex);
    }
    ports_->setPorts((ports_->ports() - read.forcedHighRead) | read.forcedHigh);
    return reading.status();
}
