// Switches that were reset since the program last handled a reset of them,
// and the one place that decides what the program does and shows about
// each reset, by the reset-event mode.
//
// A reset of a switch lasts from the first discovery pass that reads its
// system register flagged (bits 0 and 1 clear) until the program handles it
// (sets bit 0) or a pass reads the register unflagged. During one reset the
// warning of the prompt mode is shown once, and a reload of the load mode
// that fails shows its messages the first time only (later failures go to
// the status line); it is still tried on every pass. The Overview marks the
// switch for as long as its reset lasts, and the user can answer the warning
// again from there.
#pragma once

#include "core/base/MacAddress.h"

#include <QString>
#include <QTime>

#include <functional>

class SwitchLibrary;
class SwitchRegisters;

namespace SystemRegister {
constexpr int Address = 0x0006;
constexpr int ResetAcknowledgeBit = 0x0001; // set by us once a reset was handled
constexpr int ControllerBit = 0x0002;       // on-board controller: no reset handling
constexpr int SaveRequestBit = 0x0004;      // cleared by the controller once it stored the configuration
} // namespace SystemRegister

enum class ResetAction { None, Warn, LoadConfiguration, Acknowledge };
// What the reset-event mode `mode` (0 warn, 2 load, anything else
// acknowledge) asks for a switch whose system register read `value`.
ResetAction resetActionFor(int value, int mode);

// "0A:1B:2C:3D:4E:5F resetting flag is on"
QString resetWarningText(const MacAddress &mac);
// "Reload of SWITCH1 failed at 10:21, see the first message"
QString reloadFailedAgainText(const QString &switchLabel, const QTime &at);

// The user's answer to a reset warning: the warning's OK leaves the reset
// as it is; "Load configuration now" reloads the switch as the load mode
// does; "Acknowledge" marks the reset handled as the ignore mode does.
enum class ResetAnswer { Leave, LoadConfiguration, Acknowledge };

struct ResetHooks {
    // Runs right before the warning is shown (the pass puts the switch's row on screen).
    std::function<void()> beforeWarning;
    // Shows the warning and returns the answer, waiting for it; without
    // one the reset is left as it is.
    std::function<ResetAnswer(const MacAddress &mac)> ask;
    // A reload failed again during a reset whose first failed reload was told.
    std::function<void(const MacAddress &mac)> reloadFailedAgain;
    // "Load configuration now" found no configuration file at `path`.
    std::function<void(const QString &path)> noConfigurationFile;
};

// A discovery pass read `value` from the switch's system register. Does
// what the mode asks, once per reset where the user is asked or told.
// Returns whether the switch stays flagged (its reset not handled). A
// reload reaches the switch through `library`.
bool handleSystemValue(SwitchRegisters &registers, int value, int mode, const ResetHooks &hooks,
                       SwitchLibrary &library);

// The user answered the warning of the switch's reset (from the pass's
// warning or later from the Overview); a reload tells its failures every
// time. Returns whether the switch stays flagged.
bool answerReset(SwitchRegisters &registers, ResetAnswer answer, const ResetHooks &hooks, SwitchLibrary &library);

// The switch's reset, as last read, is not handled yet.
bool isResetPending(const MacAddress &mac);
// Forgets every reset (the program's state at start-up).
void forgetPendingResets();
