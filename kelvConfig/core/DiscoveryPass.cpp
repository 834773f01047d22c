/*
 * Walks a snapshot of the discovered switches on a worker thread, makes a row of each and reads
 * its system register with that switch's own key. Rows reach the UI thread in batches through
 * RowBatch. A switch that answers then has its port layout stored and its reset flag handled,
 * while a silent one gets only its row and is counted. The topology rows use the layouts stored
 * here to translate port numbers.
 */
#include "core/DiscoveryPass.h"

#include "core/ActiveSwitch.h"
#include "core/Clock.h"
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
#include <QSet>

ResetAction resetActionFor(int value, int mode) {
    // Either bit decides before the mode is looked at: 0x0001 and 0x0002 both give None in every
    // mode, while 0x0004 in mode 2 gives LoadConfiguration.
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
    // The OR keeps the other bits as they were read: 0x0004 is written back as 0x0005, for which
    // resetActionFor() then answers None.
    registers.write(SystemRegister::Address, value | SystemRegister::ResetAcknowledgeBit);
}

// Loads the switch's configuration file from the working directory, if there
// is one, and acknowledges the reset; without a file the switch stays flagged.
void reloadConfiguration(SwitchRegisters &registers, int value) {
    const QString path = AppPaths::inWorkingDirectory(registers.mac().configFileName());
    if (!QFileInfo(path).isFile())
        return;
    // The sections write to LoadTarget, so it must be set before the load. The pages are not
    // refreshed because refreshConfig() belongs on the UI thread and this runs on the worker.
    LoadTarget.store(registers.mac());
    ConfigFiles::loadIntoLoadTarget(path, false);
    acknowledgeReset(registers, value);
}

// Rows found but not yet in the list.
class RowBatch {
public:
    explicit RowBatch(const DiscoveryPassHooks &hooks) : hooks_(hooks), lastFlush_(programClock().now()) {}
    void add(DeviceRow row) {
        rows_.append(std::move(row));
        // The time is checked only when a row arrives, so rows held back after the last add()
        // depend on the caller's final flush().
        if (programClock().now() - lastFlush_ >= std::chrono::milliseconds(RowBatchIntervalMs))
            flush();
    }
    void flush() {
        // Capturing this and clearing rows_ right afterwards relies on runOnUiThread() returning
        // only once the call has run.
        if (!rows_.isEmpty())
            runOnUiThread([this] { hooks_.addRows(rows_); });
        rows_.clear();
        lastFlush_ = programClock().now();
    }

private:
    const DiscoveryPassHooks &hooks_;
    QList<DeviceRow> rows_;
    Clock::TimePoint lastFlush_;
};

void handleReset(const DiscoveryPassHooks &hooks, RowBatch &rows, SwitchRegisters &registers, int value) {
    switch (resetActionFor(value, ResetEventMode.load())) {
    case ResetAction::None: break;
    case ResetAction::Warn:
        rows.flush(); // the switch's row is on screen while its warning is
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

    // The switch list is read once; only switches new to it are appended.
    QSet<QString> listed;
    for (const SwitchList::Entry &entry : SwitchList::read())
        listed.insert(entry.macText);
    RowBatch rows(hooks);
    DiscoveryPassSummary summary{int(found.size()), 0};
    for (qsizetype i = 0; i < found.size() && !stopRequested; ++i) {
        if (hooks.progress)
            runOnUiThread([&] { hooks.progress(int(i), int(found.size())); });
        const DiscoveredSwitch &entry = found[i];
        const QString macText = entry.mac.text();
        // appendIfMissing() reads the settings file again for each call; the set spares that for
        // switches already listed.
        if (!listed.contains(macText) && SwitchList::appendIfMissing(macText))
            listed.insert(macText);
        DeviceRow row{{switchNameOrGenerate(macText, int(i) + 1), macText, hexText(entry.chipId),
                       hexText(entry.vendorId), QString()},
                      entry.age};

        const SwitchIdentity identity{entry.mac, authKeyOf(macText)};
        // The first switch of the first pass that finds one becomes active. With nothing found the
        // loop body does not run, so the flag stays clear for the next pass; later passes leave
        // the active switch alone.
        if (i == 0 && !FirstDiscoveryPassDone) {
            FirstDiscoveryPassDone = true;
            activeSwitch().setIdentity(identity.mac, identity.authKey);
        }

        const auto registers = switchRegisters(identity);
        const RegisterValue system = registers->read(SystemRegister::Address);
        // Must come before the row is moved into the batch; for a silent switch the cell stays
        // empty.
        if (system)
            row[DeviceSystemInfo] = hexText(*system);
        rows.add(std::move(row));
        if (!system) {
            ++summary.silent;
            continue; // no layout and no reset handling for a switch that does not answer
        }

        if (const RegisterResult<PortLayout> layout = readPortLayout(*registers))
            DiscoveredPortMaps.store(entry.mac, layout->variant);
        handleReset(hooks, rows, *registers, *system);
    }
    rows.flush();
    // A stopped pass still shows the rows gathered so far, but gives no summary, since its silent
    // count would cover only part of the switches.
    if (stopRequested)
        return;
    if (hooks.summary)
        runOnUiThread([&] { hooks.summary(summary); });
    if (hooks.afterPass)
        hooks.afterPass();
}

QString decoratedMacText(const QString &macText) {
    const QString name = switchName(macText);
    return name == Ini::NoName ? macText : macText + QStringLiteral(" ( ") + name + QStringLiteral(" )");
}

namespace {
QString userPortText(const MacAddress &mac, int chipPort) {
    const std::optional<int> variant = DiscoveredPortMaps.variantOf(mac);
    // Port numbers count from 0 internally and from 1 on screen. Without a stored variant the chip
    // port stands in for the user port, so chip port 4 is shown as 5.
    return QString::number((variant ? PortMap::chipToUser(*variant, chipPort) : chipPort) + 1);
}
} // namespace

QList<QStringList> readTopologyRows() {
    QList<QStringList> rows;
    // Each end of a link is translated with the port map of its own switch, as the two may have
    // different variants.
    for (const DiscoveredLink &link : switchDirectory().links())
        rows.append({decoratedMacText(link.down.text()), userPortText(link.down, link.downPort),
                     QStringLiteral("-->"), decoratedMacText(link.up.text()), userPortText(link.up, link.upPort)});
    return rows;
}
