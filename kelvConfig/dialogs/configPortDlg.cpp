#include "dialogs/configPortDlg.h"

#include "core/switch/PortMap.h"
#include "widgets/AccessibleNames.h"
#include "widgets/PortCheckGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int PortColumns = 6;
constexpr int GigabitTrunkGroup = 8;

QComboBox *bandwidthList(const QString &objectName, QWidget *parent) {
    auto *list = new QComboBox(parent);
    list->setObjectName(objectName);
    for (int code = 0; code < 8; ++code)
        list->addItem(bandwidthChoiceText(code));
    list->setCurrentIndex(0);
    return list;
}

QCheckBox *checkBox(const QString &text, const QString &objectName, QWidget *parent) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    return box;
}

} // namespace

CConfigPortDlg::CConfigPortDlg(std::optional<SwitchContext> sw, const PortSet &selected, QWidget *parent)
    : SwitchDialog(std::move(sw), parent), portCount_(switchContext() ? switchContext()->portCount() : 0),
      variant_(switchContext() ? switchContext()->variant() : 0) {
    setWindowTitle(QStringLiteral("config port"));
    // G1 and G2, their trunk group and their speed exist unless the switch has 24 ports.
    const bool gigabit = PortSet::allPorts(portCount_).contains(PortSet::MaxPorts - 1);

    // Ports.
    PortCheckGrid::Options portOptions;
    portOptions.title = QStringLiteral("Select ports to config:");
    portOptions.boxNamePrefix = QStringLiteral("portBox");
    portOptions.boxNames = PortCheckGrid::BoxNames::ByIndex;
    portOptions.columns = PortColumns;
    portOptions.allButtonName = QStringLiteral("allPorts");
    portOptions.noneButtonName = QStringLiteral("noPorts");
    ports_ = new PortCheckGrid(portOptions, this);
    ports_->setPortCount(portCount_);
    ports_->setPorts(selected & PortSet::allPorts(portCount_));

    // Settings: each box chooses whether OK applies the controls beside it.
    auto *settings = new QGridLayout;
    portEnabledBox_ = checkBox(QStringLiteral("Port Enabled "), QStringLiteral("portEnabledBox"), this);
    auto *enableRadio = new QRadioButton(QStringLiteral("Enable"), this);
    enableRadio->setObjectName(QStringLiteral("enableRadio"));
    enableRadio->setChecked(true);
    disableRadio_ = new QRadioButton(QStringLiteral("Disable"), this);
    disableRadio_->setObjectName(QStringLiteral("disableRadio"));
    auto *enableGroup = new QButtonGroup(this);
    enableGroup->addButton(enableRadio);
    enableGroup->addButton(disableRadio_);
    for (QRadioButton *choice : {enableRadio, disableRadio_})
        choice->setAccessibleName(choiceAccessibleName(QStringLiteral("Port Enabled"), choice->text()));
    settings->addWidget(portEnabledBox_, 0, 0);
    settings->addWidget(enableRadio, 0, 1);
    settings->addWidget(disableRadio_, 0, 2);

    txBox_ = checkBox(QStringLiteral("Tx Bandwidth Control"), QStringLiteral("txBandwidthBox"), this);
    txList_ = bandwidthList(QStringLiteral("txBandwidthList"), this);
    rxBox_ = checkBox(QStringLiteral("Rx Bandwidth Control"), QStringLiteral("rxBandwidthBox"), this);
    rxList_ = bandwidthList(QStringLiteral("rxBandwidthList"), this);
    settings->addWidget(txBox_, 1, 0);
    settings->addWidget(txList_, 1, 1, 1, 2);
    settings->addWidget(rxBox_, 2, 0);
    settings->addWidget(rxList_, 2, 1, 1, 2);

    speedBox_ = checkBox(QStringLiteral("Speed Advertised"), QStringLiteral("speedBox"), this);
    speedList_ = new QComboBox(this);
    speedList_->setObjectName(QStringLiteral("speedList"));
    speedList_->addItems(
        {QStringLiteral("10 Half"), QStringLiteral("10 Full"), QStringLiteral("100 Half"), QStringLiteral("100 Full")});
    if (gigabit)
        speedList_->addItem(QStringLiteral("1000 Full"));
    speedList_->setCurrentIndex(0);
    settings->addWidget(speedBox_, 3, 0);
    settings->addWidget(speedList_, 3, 1, 1, 2);

    pauseBox_ = checkBox(QStringLiteral("Pause Flow Control"), QStringLiteral("pauseBox"), this);
    pauseGroup_ = new QButtonGroup(this);
    auto *pauseLayout = new QVBoxLayout;
    const QStringList pauseTexts{QStringLiteral("None"), QStringLiteral("Asymmetric to LinkPartner"),
                                 QStringLiteral("Symmetric"), QStringLiteral("Asymmetric to LocalDevice")};
    for (int mode = 0; mode < pauseTexts.size(); ++mode) {
        auto *radio = new QRadioButton(pauseTexts[mode], this);
        radio->setObjectName(QStringLiteral("pauseRadio%1").arg(mode));
        radio->setChecked(mode == 0);
        radio->setAccessibleName(choiceAccessibleName(QStringLiteral("Pause Flow Control"), radio->text()));
        pauseGroup_->addButton(radio, mode);
        pauseLayout->addWidget(radio);
    }
    settings->addWidget(pauseBox_, 4, 0, Qt::AlignTop);
    settings->addLayout(pauseLayout, 4, 1, 1, 2);

    // Trunk groups, labelled with the ports of this switch's map.
    auto *trunkLayout = new QGridLayout;
    trunkLayout->addWidget(new QLabel(QStringLiteral("Enable  Turnking :"), this), 0, 0, 1, 2);
    const ChipToUserPort chipToUser = [variant = variant_](int c) { return PortMap::chipToUser(variant, c); };
    for (int group = 1; group <= PortRegister::TrunkGroupCount; ++group) {
        QCheckBox *box = checkBox(trunkLabel(group, chipToUser), QStringLiteral("trunkBox%1").arg(group), this);
        box->setEnabled(group != GigabitTrunkGroup || gigabit);
        trunkBoxes_[size_t(group - 1)] = box;
        trunkLayout->addWidget(box, 1 + (group - 1) / 2, (group - 1) % 2);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfigPortDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConfigPortDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ports_);
    layout->addLayout(settings);
    layout->addLayout(trunkLayout);
    layout->addWidget(buttons);

    // The switch's trunk groups; a failed read leaves the boxes unticked,
    // without a message.
    if (switchContext())
        if (const RegisterResult<TrunkGroupStates> groups = readTrunkGroups(switchContext()->registers()))
            trunksShown_ = *groups;
    for (int group = 1; group <= PortRegister::TrunkGroupCount; ++group)
        trunkBoxes_[size_t(group - 1)]->setChecked(trunksShown_[size_t(group - 1)]);
}

TrunkGroupStates CConfigPortDlg::trunkBoxStates() const {
    TrunkGroupStates states{};
    for (size_t i = 0; i < states.size(); ++i)
        states[i] = trunkBoxes_[i]->isChecked();
    return states;
}

PortConfigChange CConfigPortDlg::change() const {
    PortConfigChange change;
    change.portCount = portCount_;
    change.variant = variant_;
    change.ports = ports_->ports();
    if (portEnabledBox_->isChecked())
        change.disable = disableRadio_->isChecked();
    if (txBox_->isChecked())
        change.txCode = txList_->currentIndex();
    if (rxBox_->isChecked())
        change.rxCode = rxList_->currentIndex();
    if (speedBox_->isChecked())
        change.abilityCode = abilityCodeForChoice(speedList_->currentIndex());
    if (pauseBox_->isChecked())
        change.pauseMode = pauseGroup_->checkedId();
    change.trunkGroups = trunkGroupChanges(trunksShown_, trunkBoxStates());
    return change;
}

void CConfigPortDlg::accept() {
    const PortConfigChange chosen = change();
    acceptWith([&](const SwitchContext &sw) { return applyPortConfig(sw.registers(), chosen, sw.clock()); });
}
