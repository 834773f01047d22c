#include "pages/propSecurity_Device.h"

#include "core/switch/SwitchLibrary.h"
#include "core/files/Settings.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/PortCheckGrid.h"

#include <QDir>
#include <QFormLayout>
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

QString DeviceSecurityText::workstationPortRefused(const QString &portLabel) {
    return QStringLiteral("This workstation reaches the switch through %1: after this update the switch can no "
                          "longer be managed from here. Write it anyway?")
        .arg(portLabel);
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

CpropSecurity_Device::CpropSecurity_Device(QWidget *parent)
    : SwitchPage(QStringLiteral("Device Security"), RefreshPolicy::WhenSwitchChanged, parent),
      key_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("deviceSecurityPage"));
    key_->setObjectName(QStringLiteral("authKey"));
    key_->setMaxLength(KeyTextMaxChars);
    key_->setEnabled(false);

    PortCheckGrid::Options portOptions;
    portOptions.title = QStringLiteral("Management Authorized Port Control");
    portOptions.boxNamePrefix = QStringLiteral("managementBox_");
    portOptions.allButtonName = QStringLiteral("managementAll");
    portOptions.noneButtonName = QStringLiteral("managementNone");
    ports_ = new PortCheckGrid(portOptions, this);
    QPushButton *refreshButton = namedButton(QStringLiteral("Refresh"), QStringLiteral("deviceSecurityRefresh"), this);
    QPushButton *updateButton = namedButton(QStringLiteral("Update"), QStringLiteral("deviceSecurityUpdate"), this);
    connect(refreshButton, &QPushButton::clicked, this, &CpropSecurity_Device::refresh);
    connect(updateButton, &QPushButton::clicked, this, &CpropSecurity_Device::update);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Authentication Key:"), key_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ports_);
    layout->addStretch(1);
    layout->addLayout(buttonRow({refreshButton, updateButton}));
    tracksSettings(updateButton);
}

// The first activation follows at once and reads the switch; the port
// boxes follow the switch's port count on every refresh.
void CpropSecurity_Device::onInitPage() {
    keyEditAllowed_ = settingsFile().readInt(Ini::Application, Ini::AuthEditKey, 0) != 0;
    key_->setEnabled(keyEditAllowed_);
}

RegisterStatus CpropSecurity_Device::readSwitch(const SwitchContext &sw) {
    const int portCount = sw.portCount();
    const int variant = sw.variant();
    // A switch without G1 and G2 has no boxes for them (followed on every
    // refresh, as the active switch may change).
    ports_->setPortCount(portCount);
    const RegisterReading<SecuritySettings> reading = readSecurity(sw.registers());
    const SecuritySettings &read = reading.value;
    if (read.keyText)
        key_->setText(*read.keyText);
    PortSet shown = ports_->ports();
    if (read.maskLow)
        applyMaskLow(shown, *read.maskLow, variant);
    if (read.maskHigh)
        applyMaskHigh(shown, *read.maskHigh, portCount, variant);
    ports_->setPorts(shown);
    return registerDone(); // failed reads are not reported
}

std::optional<int> CpropSecurity_Device::refusedWorkstationPort(const PortSet &authorised) const {
    if (!workstation_)
        return std::nullopt;
    const ActiveSwitchState active = activeSwitchState();
    const PortSet refused = portsTowardWorkstation(library().links(), active.identity.mac, *workstation_,
                                                   active.layout.variant, ports_->portCount()) -
                            authorised;
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        if (refused.contains(u))
            return u;
    return std::nullopt;
}

void CpropSecurity_Device::update() {
    // Not even a message while no switch is discovered.
    if (!switchesDiscovered())
        return;
    std::optional<int> newKey;
    if (keyEditAllowed_) {
        newKey = parseKeyField(key_->text());
        if (!newKey) {
            showMessageBox(DeviceSecurityText::badKey(), QStringLiteral("error"), QMessageBox::Warning, QMessageBox::Ok,
                           this);
            return;
        }
    }
    const PortSet authorised = ports_->ports();
    // Asked before anything is written, about the ports of the switch the
    // page shows (the grid has that switch's port count); one question at most.
    const auto writeAnyway = [this](const QString &question) {
        return showMessageBox(question, QStringLiteral("warning"), QMessageBox::Warning,
                              QMessageBox::Yes | QMessageBox::No, this, QMessageBox::No) == QMessageBox::Yes;
    };
    if (authorisesNoPort(authorised, ports_->portCount())) {
        if (!writeAnyway(DeviceSecurityText::noManagementPort()))
            return;
    } else if (const std::optional<int> port = refusedWorkstationPort(authorised)) {
        if (!writeAnyway(DeviceSecurityText::workstationPortRefused(PortCheckGrid::boxLabel(*port))))
            return;
    }
    MacAddress addressed;
    updateSwitch(
        [&](const SwitchContext &sw) -> RegisterResult<KeyChange> {
            addressed = sw.mac();
            const Masks masks = masksFromTicks(authorised, sw.portCount(), sw.variant());
            // A key that could not be sent is told ("Set register error") and
            // leaves the old one.
            return writeSecurity(sw.registers(), masks, newKey, sw.environment().library());
        },
        [&](KeyChange change) {
            if (change != KeyChange::NotConfirmed)
                return;
            MessageBoxRequest request;
            request.text = DeviceSecurityText::keyNotConfirmed();
            request.caption = QStringLiteral("warning");
            request.icon = QMessageBox::Warning;
            request.informativeText = DeviceSecurityText::keyNotConfirmedHowTo(addressed, *newKey);
            showMessageBox(request, this);
        }); // the refresh reads with the new key when it was adopted
}
