#include "pages/propConfig_QOS.h"

#include "core/switch/ActiveSwitch.h"
#include "core/switch/PortRegisterModel.h"
#include "core/config/QosConfig.h"
#include "widgets/PageButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPortColumns = 8;

// "port1".."port24", "G1", "G2".
QString portBoxText(int userPort) {
    return userPort < 24 ? QStringLiteral("port") + portLabel(userPort) : portLabel(userPort);
}

} // namespace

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

    auto *portGroup = new QGroupBox(QStringLiteral("Force Set High-Priority Port"), this);
    auto *ports = new QGridLayout(portGroup);
    for (int u = 0; u < PortMap::Ports; ++u) {
        QCheckBox *box = new QCheckBox(portBoxText(u), portGroup);
        box->setObjectName(QStringLiteral("forcedHigh_") + portBoxText(u));
        ports->addWidget(box, u / kPortColumns, u % kPortColumns);
        portBoxes_[size_t(u)] = box;
    }
    QPushButton *all = pageButton(QStringLiteral("All"), QStringLiteral("qosAllPorts"), portGroup);
    QPushButton *none = pageButton(QStringLiteral("None"), QStringLiteral("qosNoPorts"), portGroup);
    connect(all, &QPushButton::clicked, this, [this] { tickAllPorts(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAllPorts(false); });
    auto *allNone = new QHBoxLayout;
    allNone->addStretch(1);
    allNone->addWidget(all);
    allNone->addWidget(none);
    ports->addLayout(allNone, PortMap::Ports / kPortColumns + 1, 0, 1, kPortColumns);

    controls->setColumnStretch(3, 1); // keeps each pair next to its label
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(portGroup);
    layout->addStretch(1);
    layout->addLayout(
        refreshUpdateRow(QStringLiteral("qos"), this, [this] { refresh(); }, [this] { updateSwitchSettings(); }));
    showsConfigSection(qosConfigSection().name());
}

CpropConfig_QOS::~CpropConfig_QOS() = default;

void CpropConfig_QOS::tickAllPorts(bool ticked) {
    for (QCheckBox *box : portBoxes_)
        box->setChecked(ticked);
}

// A 24-port switch has no G1 and G2 to change. Decided again for every
// switch shown, so that selecting a 26-port switch after a 24-port one (or
// the other way round) gives the boxes that switch has.
void CpropConfig_QOS::showGigabitBoxesFor(int portCount) {
    for (int u = 24; u < PortMap::Ports; ++u)
        portBoxes_[size_t(u)]->setEnabled(portCount != 24);
}

QosChange CpropConfig_QOS::change() const {
    QosChange change;
    change.control = {tosPriority_->isEnable(), dot1pPriority_->isEnable(), adaptedFlowControl_->isEnable(),
                      ratio_->currentIndex()};
    for (int u = 0; u < PortMap::Ports; ++u)
        change.forcedHigh[size_t(u)] = portBoxes_[size_t(u)]->isChecked();
    return change;
}

void CpropConfig_QOS::updateSwitchSettings() {
    const QosChange settings = change();
    updateSwitch([&](const SwitchContext &sw) { return updateQosSettings(sw.registers(), settings, sw.variant()); });
}

RegisterStatus CpropConfig_QOS::readSwitch(const SwitchContext &sw) {
    showGigabitBoxesFor(sw.portCount());
    const QosReading reading = readQosSettings(sw.registers(), sw.variant());
    if (reading.control) {
        tosPriority_->choose(reading.control->tosPriority);
        dot1pPriority_->choose(reading.control->dot1pPriority);
        adaptedFlowControl_->choose(reading.control->adaptedFlowControl);
        ratio_->setCurrentIndex(reading.control->ratioIndex);
    }
    for (const auto &[userPort, forced] : reading.forcedHigh)
        portBoxes_[size_t(userPort)]->setChecked(forced);
    if (reading.error)
        return *reading.error;
    return registerDone();
}
