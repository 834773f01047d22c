#include "core/program/SwitchResets.h"

#include "core/base/ProgramState.h"
#include "core/files/ConfigFileSection.h"
#include "core/files/Settings.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/RegisterSeam.h"
#include "core/switch/SwitchAccess.h"

#include <QFileInfo>

#include <optional>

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

QString reloadFailedAgainText(const QString &switchLabel, const QTime &at) {
    return QStringLiteral("Reload of %1 failed at %2, see the first message")
        .arg(switchLabel, at.toString(QStringLiteral("HH:mm")));
}

namespace {

// What was shown of one reset so far.
struct ResetRecord {
    bool warned = false;       // the warning was shown
    bool reloadFailed = false; // a reload failed and told its messages
};

// The resets not handled yet, by switch. A pass runs on its worker and the
// Overview answers on the UI thread, one at a time, but not on one thread.
PerSwitch<ResetRecord> &pendingResets() {
    static PerSwitch<ResetRecord> resets;
    return resets;
}

// The record of the switch's reset, made when the reset is first seen.
ResetRecord flagged(const MacAddress &mac) {
    return pendingResets().update(mac, [](ResetRecord &) {});
}

void note(const MacAddress &mac, bool ResetRecord::*what) {
    pendingResets().update(mac, [what](ResetRecord &record) { record.*what = true; });
}

// Sets the acknowledge bit. The register is read again: a reload changed
// other bits of it (the VLAN table's mark) since the pass read it.
bool acknowledge(SwitchRegisters &registers) {
    if (!registers.modify(SystemRegister::Address,
                          [](int value) { return value | SystemRegister::ResetAcknowledgeBit; }))
        return false; // still flagged: the next pass sees it again
    pendingResets().erase(registers.mac());
    return true;
}

QString configFileOf(const MacAddress &mac) { return AppPaths::inFilesFolder(mac.configFileName()); }

enum class Reload { Loaded, NoFile, Failed };

// Loads the switch's configuration file from the files folder into it.
Reload reload(SwitchRegisters &registers, bool quiet, bool refreshPages, SwitchLibrary &library) {
    const QString path = configFileOf(registers.mac());
    if (!QFileInfo(path).isFile())
        return Reload::NoFile;
    std::optional<QuietSectionReports> silence;
    if (quiet)
        silence.emplace();
    return ConfigFiles::loadInto(loadTargetIdentity(registers.mac()), path, refreshPages, library) ? Reload::Loaded
                                                                                                   : Reload::Failed;
}

// The load mode: a reload, acknowledged once the whole file loaded. Without
// a file nothing is told and the switch stays flagged; a failed reload tells
// its messages the first time of a reset, then only the status line.
bool reloadOnPass(SwitchRegisters &registers, const ResetHooks &hooks, SwitchLibrary &library) {
    const bool failedBefore = flagged(registers.mac()).reloadFailed;
    switch (reload(registers, failedBefore, false, library)) {
    case Reload::Loaded: return !acknowledge(registers);
    case Reload::NoFile: return true;
    case Reload::Failed: break;
    }
    if (!failedBefore)
        note(registers.mac(), &ResetRecord::reloadFailed);
    else if (hooks.reloadFailedAgain)
        hooks.reloadFailedAgain(registers.mac());
    return true;
}

} // namespace

bool handleSystemValue(SwitchRegisters &registers, int value, int mode, const ResetHooks &hooks,
                       SwitchLibrary &library) {
    const MacAddress &mac = registers.mac();
    switch (resetActionFor(value, mode)) {
    case ResetAction::None: pendingResets().erase(mac); return false;
    case ResetAction::Acknowledge: flagged(mac); return !acknowledge(registers);
    case ResetAction::LoadConfiguration: return reloadOnPass(registers, hooks, library);
    case ResetAction::Warn: break;
    }
    if (flagged(mac).warned)
        return true; // once per reset: from now on the Overview's mark tells it
    note(mac, &ResetRecord::warned);
    if (hooks.beforeWarning)
        hooks.beforeWarning();
    return answerReset(registers, hooks.ask ? hooks.ask(mac) : ResetAnswer::Leave, hooks, library);
}

bool answerReset(SwitchRegisters &registers, ResetAnswer answer, const ResetHooks &hooks, SwitchLibrary &library) {
    switch (answer) {
    case ResetAnswer::Leave: return true;
    case ResetAnswer::Acknowledge: return !acknowledge(registers);
    case ResetAnswer::LoadConfiguration: break;
    }
    // Asked for: told every time, and the pages of the active switch show what was loaded.
    switch (reload(registers, false, true, library)) {
    case Reload::Loaded: return !acknowledge(registers);
    case Reload::NoFile:
        if (hooks.noConfigurationFile)
            hooks.noConfigurationFile(configFileOf(registers.mac()));
        return true;
    case Reload::Failed: note(registers.mac(), &ResetRecord::reloadFailed); return true;
    }
    return true;
}

bool isResetPending(const MacAddress &mac) { return pendingResets().find(mac).has_value(); }

void forgetPendingResets() { pendingResets().clear(); }
