#include "core/DiscoveryPass.h"

#include "core/ActiveSwitch.h"
#include "core/ConfigFiles.h"
#include "core/PortMap.h"
#include "core/ProgramState.h"
#include "core/RegisterSeam.h"
#include "core/Settings.h"
#include "core/SwitchAccess.h"
#include "core/SwitchDirectory.h"
#include "core/SwitchList.h"
#include "core/UiThread.h"

#include <QFileInfo>

ResetAction resetActionFor(int value, int mode) {
    if (value & (SystemRegister::ResetAcknowledgeBit | SystemRegister::ControllerBit))
        return ResetAction::None;
    switch (mode) {
    case 0: return ResetAction::Warn;
    case 2: return ResetAction::LoadConfiguration;
    default: return ResetAction::Acknowledge;
    }
}

QString resetWarningText(const MacAddress &mac) { return mac.text() + QStringLiteral(" resetting flag is on"); }

namespace {

QString hexText(int value) { return QString::asprintf("0x%X", unsigned(value)); }

void acknowledgeReset(SwitchRegisters &registers, int value) {
    registers.write(SystemRegister::Address, value | SystemRegister::ResetAcknowledgeBit);
}

// Loads the switch's configuration file from the working directory, if there
// is one, and acknowledges the reset; without a file the switch stays flagged.
void reloadConfiguration(SwitchRegisters &registers, int value) {
    const QString path = AppPaths::inWorkingDirectory(registers.mac().configFileName());
    if (!QFileInfo(path).isFile())
        return;
    LoadTarget.store(registers.mac());
    ConfigFiles::loadIntoLoadTarget(path, false);
    acknowledgeReset(registers, value);
}

void handleReset(const DiscoveryPassHooks &hooks, SwitchRegisters &registers, int value) {
    switch (resetActionFor(value, ResetEventMode.load())) {
    case ResetAction::None: break;
    case ResetAction::Warn:
        if (hooks.warn) // the pass waits until the warning is closed
            hooks.warn(resetWarningText(registers.mac()), QStringLiteral("warning"));
        break;
    case ResetAction::LoadConfiguration: reloadConfiguration(registers, value); break;
    case ResetAction::Acknowledge: acknowledgeReset(registers, value); break;
    }
}

} // namespace

void runDiscoveryPass(const DiscoveryPassHooks &hooks, const std::atomic<bool> &stopRequested) {
    const QList<DiscoveredSwitch> found = switchDirectory().switches();
    DiscoveredSwitchCount = int(found.size());
    runOnUiThread([&] { hooks.clear(); });

    for (qsizetype i = 0; i < found.size() && !stopRequested; ++i) {
        const DiscoveredSwitch &entry = found[i];
        const QString macText = entry.mac.text();
        SwitchList::appendIfMissing(macText);
        DeviceRow row{switchNameOrGenerate(macText, int(i) + 1), macText, hexText(entry.chipId),
                      hexText(entry.vendorId), QString()};

        const SwitchIdentity identity{entry.mac, authKeyOf(macText)};
        if (i == 0 && !FirstDiscoveryPassDone) {
            FirstDiscoveryPassDone = true;
            activeSwitch().setIdentity(identity.mac, identity.authKey);
        }

        const auto registers = switchRegisters(identity);
        const RegisterValue system = registers->read(SystemRegister::Address);
        if (system)
            row[DeviceSystemInfo] = hexText(*system);
        runOnUiThread([&] { hooks.addRow(row); });
        if (!system)
            continue; // no layout and no reset handling for a switch that does not answer

        if (const RegisterResult<PortLayout> layout = readPortLayout(*registers))
            DiscoveredPortMaps.store(entry.mac, layout->variant);
        handleReset(hooks, *registers, *system);
    }
    if (!stopRequested && hooks.afterPass)
        hooks.afterPass();
}

QString decoratedMacText(const QString &macText) {
    const QString name = switchName(macText);
    return name == Ini::NoName ? macText : macText + QStringLiteral(" ( ") + name + QStringLiteral(" )");
}

namespace {
QString userPortText(const MacAddress &mac, int chipPort) {
    const std::optional<int> variant = DiscoveredPortMaps.variantOf(mac);
    return QString::number((variant ? PortMap::chipToUser(*variant, chipPort) : chipPort) + 1);
}
} // namespace

QList<QStringList> readTopologyRows() {
    QList<QStringList> rows;
    for (const DiscoveredLink &link : switchDirectory().links())
        rows.append({decoratedMacText(link.down.text()), userPortText(link.down, link.downPort),
                     QStringLiteral("-->"), decoratedMacText(link.up.text()), userPortText(link.up, link.upPort)});
    return rows;
}
