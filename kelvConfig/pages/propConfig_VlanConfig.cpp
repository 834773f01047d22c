#include "pages/propConfig_VlanConfig.h"

#include "core/vlan/VlanControl.h"
#include "widgets/AccessibleNames.h"
#include "widgets/NamedButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

struct OptionText {
    const char *label;
    const char *objectPrefix;
    const char *first;  // the bit set
    const char *second; // the bit clear
    const char *firstName;
    const char *secondName;
};

constexpr std::array<OptionText, VlanControlOptions::Count> kOptions{{
    {"Vlan Function:", "vlanFunction", "Enable", "Disable", "Enable", "Disable"},
    {"Unicast Packet Inter-VLAN Leaky: ", "unicastLeaky", "Enable", "Disable", "Enable", "Disable"},
    {"ARP broadcast Packet Inter-VLAN Leaky:", "arpLeaky", "Enable", "Disable", "Enable", "Disable"},
    {"IP Multicast Packet Inter-VLAN Leaky:", "multicastLeaky", "Enable", "Disable", "Enable", "Disable"},
    {"802.1Q VLAN tag aware:", "tagAware", "Enable", "Disable", "Enable", "Disable"},
    {"Ingress Rule for Acceptable frame types control:", "", "Admit only VLAN-Tagged Frames", "Admit all Frames",
     "taggedFramesOnly", "allFrames"},
    {"Ingress Rule for Ingress Filtering control:", "ingressFiltering", "Enable", "Disable", "Enable", "Disable"},
}};

QRadioButton *optionButton(const QString &text, const QString &objectName, const QString &option, QWidget *parent) {
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(option + QStringLiteral(": ") + text); // what it sets, not just "Enable"
    return button;
}

} // namespace

CpropConfig_VlanConfig::CpropConfig_VlanConfig(QWidget *parent)
    : SwitchPage(QStringLiteral("Vlan Control"), RefreshPolicy::WhenSwitchChanged, parent) {
    setObjectName(QStringLiteral("vlanControlPage"));
    auto *options = new QGridLayout;
    for (int i = 0; i < VlanControlOptions::Count; ++i) {
        const OptionText &text = kOptions[size_t(i)];
        const QString prefix = QString::fromLatin1(text.objectPrefix);
        const QString option = accessibleNameOfLabel(QString::fromLatin1(text.label));
        // Each pair in a frame of its own: the frame is also what makes the two exclusive.
        auto *frame = new QGroupBox(this);
        frame->setAccessibleName(option);
        QRadioButton *first =
            optionButton(QString::fromLatin1(text.first), prefix + QString::fromLatin1(text.firstName), option, frame);
        QRadioButton *second = optionButton(QString::fromLatin1(text.second),
                                            prefix + QString::fromLatin1(text.secondName), option, frame);
        first->setChecked(true); // until the first refresh
        auto *row = new QHBoxLayout(frame);
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch(1);
        options->addWidget(new QLabel(QString::fromLatin1(text.label), this), i, 0);
        options->addWidget(frame, i, 1);
        pairs_[size_t(i)] = {first, second};
    }
    options->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addStretch(1);
    layout->addLayout(refreshUpdateRow(
        QStringLiteral("vlanControl"), this, [this] { refresh(); }, [this] { updateSwitchOptions(); }));
    showsConfigSection(vlanControlSection().name());
    tracksSettings(findChild<QAbstractButton *>(QStringLiteral("vlanControlUpdate")));
}

VlanControlOptions CpropConfig_VlanConfig::choices() const {
    VlanControlOptions options;
    for (size_t i = 0; i < pairs_.size(); ++i)
        options.on[i] = !pairs_[i].second->isChecked();
    return options;
}

void CpropConfig_VlanConfig::updateSwitchOptions() {
    const VlanControlOptions options = choices();
    // A failed read writes nothing; either failure is reported and the
    // choices stay as the user made them, still marked as not written.
    updateSwitch([&](const SwitchContext &sw) { return updateVlanControl(sw.registers(), options); });
}

RegisterStatus CpropConfig_VlanConfig::readSwitch(const SwitchContext &sw) {
    const RegisterResult<VlanControlOptions> options = readVlanControl(sw.registers());
    if (!options)
        return registerDone(); // the choices stay as they were, without a message
    for (size_t i = 0; i < pairs_.size(); ++i)
        (options->on[i] ? pairs_[i].first : pairs_[i].second)->setChecked(true);
    return registerDone();
}
