#include "core/DiscoveryPass.h"

#include "core/ActiveSwitch.h"
#include "core/ConfigFileSection.h"
#include "core/PortMap.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/SwitchList.h"
#include "core/UiThread.h"

#include <kelvLib.h>

#include <QFile>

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

void acknowledgeReset(const MacAddress &mac, int key, int value) {
    opSetSwitchRegister(mac.data(), key, SystemRegister::Address, value | SystemRegister::ResetAcknowledgeBit);
}

// Loads the switch's configuration file from the working directory, if there
// is one, and acknowledges the reset; without a file the switch stays flagged.
void reloadConfiguration(const MacAddress &mac, int key, int value) {
    const QString path = AppPaths::inWorkingDirectory(mac.configFileName());
    if (!QFile(path).open(QIODevice::ReadOnly))
        return;
    LoadTarget.store(mac);
    ConfigFiles::loadIntoLoadTarget(path, false);
    acknowledgeReset(mac, key, value);
}

void handleReset(const DiscoveryPassHooks &hooks, const MacAddress &mac, int key, int value) {
    switch (resetActionFor(value, ResetEventMode.load())) {
    case ResetAction::None: break;
    case ResetAction::Warn:
        if (hooks.warn) // the pass waits until the warning is closed
            hooks.warn(resetWarningText(mac), QStringLiteral("warning"));
        break;
    case ResetAction::LoadConfiguration: reloadConfiguration(mac, key, value); break;
    case ResetAction::Acknowledge: acknowledgeReset(mac, key, value); break;
    }
}

} // namespace

void runDiscoveryPass(const DiscoveryPassHooks &hooks, const std::atomic<bool> &stopRequested) {
    const DeviceListHooks &list = hooks.deviceList;
    int count = 0;
    switchDatabaseGetTotalNumber(&count);
    DiscoveredSwitchCount = count;
    runOnUiThread([&] { list.clear(); });

    for (int i = 0; i < count && !stopRequested; ++i) {
        MacAddress mac;
        int chipId = 0, vendorId = 0, age = 0;
        if (switchDatabaseGetEntry(i, mac.data(), &chipId, &vendorId, &age) < 0)
            break; // the database cannot shrink; only a bad index fails
        const QString macText = mac.text();
        SwitchList::appendIfMissing(macText);
        const QString name = switchNameOrGenerate(macText, i + 1);
        const int row = runOnUiThread([&] { return list.appendRow(name, macText); });

        const int key = authKeyOf(macText);
        if (i == 0 && !FirstDiscoveryPassDone) {
            FirstDiscoveryPassDone = true;
            activeSwitch().setIdentity(mac, key);
        }
        runOnUiThread([&] {
            list.setCell(row, DeviceChip, hexText(chipId));
            list.setCell(row, DeviceVendor, hexText(vendorId));
        });

        int value = 0;
        if (opGetSwitchRegister(mac.data(), key, SystemRegister::Address, &value) != 0)
            continue; // no system info and no reset handling for this switch
        runOnUiThread([&] { list.setCell(row, DeviceSystemInfo, hexText(value)); });
        handleReset(hooks, mac, key, value);
    }
    if (!stopRequested && hooks.afterPass)
        hooks.afterPass();
}

QString decoratedMacText(const QString &macText) {
    const QString name = switchName(macText);
    return name == Ini::NoName ? macText : macText + QStringLiteral(" ( ") + name + QStringLiteral(" )");
}

QList<QStringList> readTopologyRows() {
    int count = 0;
    linkDatabaseGetTotalNumber(&count);
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        MacAddress down, up;
        int downPort = 0, upPort = 0, age = 0;
        if (linkDatabaseGetEntry(i, down.data(), &downPort, up.data(), &upPort, &age) < 0)
            break;
        rows.append({decoratedMacText(down.text()), QString::number(chipToUserPort(downPort) + 1),
                     QStringLiteral("-->"), decoratedMacText(up.text()), QString::number(chipToUserPort(upPort) + 1)});
    }
    return rows;
}
