#include "pages/propSecurity_Device.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/WaitCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DeviceSecurity;

QString DeviceSecurityText::badKey() {
    return QStringLiteral("The authentication key must be a number from 0 to 0xFFFF, "
                          "hexadecimal after \"0x\" or decimal. Nothing was written.");
}

QString DeviceSecurityText::noManagementPort() {
    return QStringLiteral("No port is authorized for management: after this update the switch can no longer "
                          "be managed. Write it anyway?");
}

QString DeviceSecurityText::keyNotConfirmed() {
    return QStringLiteral("The switch did not confirm the new authentication key. The program keeps using "
                          "the old key.");
}

QString DeviceSecurityText::keyNotConfirmedHowTo(const MacAddress &mac, int newKey) {
    const QString key = keyFieldText(newKey);
    return QStringLiteral("The switch may have taken %1 all the same and then answers only to it. If it no "
                          "longer answers, enter %1 as its Authentication Key in the switch database (Overview, "
                          "\"Edit Switch database\", select %2, \"Edit\"), or write %2=%1 under [AUTH] in %3; "
                          "then choose the switch again under \"Selected Switch Mac:\".")
        .arg(key, mac.text(), QDir::toNativeSeparators(AppPaths::settingsFilePath()));
}

namespace {
QString portLabel(int u) {
    return u < 24 ? QStringLiteral("port%1").arg(u + 1) : QStringLiteral("G%1").arg(u - 23);
}

} // namespace

CpropSecurity_Device::CpropSecurity_Device(QWidget *parent)
    : SwitchPage(QStringLiteral("Device Security"), RefreshPolicy::WhenSwitchChanged, parent),
      key_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("deviceSecurityPage"));
    key_->setObjectName(QStringLiteral("authKey"));
    key_->setMaxLength(KeyTextMaxChars);
    key_->setEnabled(false);

    auto *group = new QGroupBox(QStringLiteral("Management Authorized Port Control"), this);
    auto *grid = new QGridLayout(group);
    for (int u = 0; u < Ports; ++u) {
        auto *box = new QCheckBox(portLabel(u), group);
        box->setObjectName(QStringLiteral("managementBox_") + portLabel(u));
        grid->addWidget(box, u / 8, u % 8);
        boxes_[size_t(u)] = box;
    }
    QPushButton *all = namedButton(QStringLiteral("All"), QStringLiteral("managementAll"), this);
    QPushButton *none = namedButton(QStringLiteral("None"), QStringLiteral("managementNone"), this);
    QPushButton *refreshButton = namedButton(QStringLiteral("Refresh"), QStringLiteral("deviceSecurityRefresh"), this);
    QPushButton *updateButton = namedButton(QStringLiteral("Update"), QStringLiteral("deviceSecurityUpdate"), this);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(refreshButton, &QPushButton::clicked, this, &CpropSecurity_Device::refresh);
    connect(updateButton, &QPushButton::clicked, this, &CpropSecurity_Device::update);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Authentication Key:"), key_);
    grid->addLayout(buttonRow({all, none}), 4, 0, 1, 8);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(buttonRow({refreshButton, updateButton}));
}

// The first activation follows at once and reads the switch.
void CpropSecurity_Device::onInitPage() {
    keyEditAllowed_ = settingsFile().readInt(Ini::Application, Ini::AuthEditKey, 0) != 0;
    key_->setEnabled(keyEditAllowed_);
    enableGigabitBoxes(activeSwitch().portCount());
}

// A switch without G1 and G2 has no boxes for them (followed on every
// refresh, as the active switch may change).
void CpropSecurity_Device::enableGigabitBoxes(int portCount) {
    for (int u = 24; u < Ports; ++u)
        boxes_[size_t(u)]->setEnabled(portCount != 24);
}

PortTicks CpropSecurity_Device::ticks() const {
    PortTicks ticks{};
    for (int u = 0; u < Ports; ++u)
        ticks[size_t(u)] = boxes_[size_t(u)]->isChecked();
    return ticks;
}

void CpropSecurity_Device::setTicks(const PortTicks &ticks) {
    for (int u = 0; u < Ports; ++u)
        boxes_[size_t(u)]->setChecked(ticks[size_t(u)]);
}

void CpropSecurity_Device::tickAll(bool ticked) {
    const int portCount = std::min(activeSwitch().portCount(), Ports);
    for (int u = 0; u < portCount; ++u)
        boxes_[size_t(u)]->setChecked(ticked);
}

std::optional<RegisterError> CpropSecurity_Device::readSwitch(SwitchRegisters &registers) {
    const int portCount = activeSwitch().portCount();
    const int variant = activeSwitch().portMapVariant();
    enableGigabitBoxes(portCount);
    const Reading reading = readSecurity(registers);
    if (reading.keyText)
        key_->setText(*reading.keyText);
    PortTicks shown = ticks();
    if (reading.maskLow)
        applyMaskLow(shown, *reading.maskLow, variant);
    if (reading.maskHigh)
        applyMaskHigh(shown, *reading.maskHigh, portCount, variant);
    setTicks(shown);
    return std::nullopt; // failed reads are not reported
}

void CpropSecurity_Device::update() {
    if (DiscoveredSwitchCount.load() == 0)
        return;
    std::optional<int> newKey;
    if (keyEditAllowed_) {
        newKey = parseKeyField(key_->text());
        if (!newKey) {
            showMessageBox(DeviceSecurityText::badKey(), QStringLiteral("error"), QMessageBox::Warning,
                           QMessageBox::Ok, this);
            return;
        }
    }
    const int portCount = activeSwitch().portCount();
    const Masks masks = masksFromTicks(ticks(), portCount, activeSwitch().portMapVariant());
    if (refusesEveryPort(masks, portCount) &&
        showMessageBox(DeviceSecurityText::noManagementPort(), QStringLiteral("warning"), QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No) != QMessageBox::Yes)
        return;
    const auto registers = activeSwitchRegisters();
    KeyChange change = KeyChange::Unchanged;
    {
        WaitCursor wait;
        change = writeSecurity(*registers, masks, newKey);
    }
    if (change == KeyChange::NotConfirmed) {
        MessageBoxRequest request;
        request.text = DeviceSecurityText::keyNotConfirmed();
        request.caption = QStringLiteral("warning");
        request.icon = QMessageBox::Warning;
        request.informativeText = DeviceSecurityText::keyNotConfirmedHowTo(registers->mac(), *newKey);
        showMessageBox(request, this);
    }
    refresh(); // with the new key when it was adopted
}
