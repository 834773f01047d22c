// Port configuration without widgets: the rows of the Port Configuration
// list (and the rate table they feed), the "config port" dialog's changes
// as read-modify-write steps, and the "Port Config" file section.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/PortRegisterModel.h"
#include "core/switch/PortSet.h"
#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Clock;
struct PortRates;

// Columns of the Port Configuration list.
namespace PortConfigColumn {
enum : int { Port = 0, Enabled, TxBandwidth, RxBandwidth, SpeedDuplex, PauseFlowControl, TrunkSetting, Count };
}

const QStringList &portConfigHeaders();
const QList<int> &portConfigWidthPercents();

struct PortConfigRow {
    QStringList texts; // one per column
    int enabledColor;  // colour indices of CColorListCtrl
    int trunkColor;
    bool operator==(const PortConfigRow &) const = default;
};

// What a refresh got: the rows once every configuration register was read,
// and the read that failed, if any. A failure before the rows leaves them
// empty; the port status reads come after the rows, so a failure there
// keeps them and only leaves the rate table partly completed.
using PortConfigReading = RegisterReading<QList<PortConfigRow>>;

// Reads port disable, bandwidth, trunk and ability registers, builds one row
// per user port 0..portCount-1 under the port map `variant`, then reads the
// port status registers to complete `rates` for ports without a limit.
// 2 + N/2 + 1 + N/2 + N/2 reads for N ports.
PortConfigReading readPortConfigRows(SwitchRegisters &registers, int portCount, int variant, PortRates &rates);

// Whether each trunk group 1..8 is on, by group - 1.
using TrunkGroupStates = std::array<bool, PortRegister::TrunkGroupCount>;
// Per trunk group: the state to set, or empty to leave the group as the
// switch has it.
using TrunkGroupChanges = std::array<std::optional<bool>, PortRegister::TrunkGroupCount>;

// The trunk groups the switch has on, from the trunk enable register.
RegisterResult<TrunkGroupStates> readTrunkGroups(SwitchRegisters &registers);
// The groups whose state the user changed from the one shown.
TrunkGroupChanges trunkGroupChanges(const TrunkGroupStates &shown, const TrunkGroupStates &chosen);

// What OK in the "config port" dialog applies. Every optional left empty is
// a setting the user did not choose.
struct PortConfigChange {
    int portCount = 26;          // of the switch the dialog was opened for
    int variant = 0;             // its port map
    PortSet ports;               // chosen user ports
    std::optional<bool> disable; // "Port Enabled ": true = "Disable"
    std::optional<int> txCode;   // bandwidth codes 0..7
    std::optional<int> rxCode;
    std::optional<int> abilityCode; // "Speed Advertised", as written
    std::optional<int> pauseMode;   // 0..3
    // Only the groups the user changed: the others may be on in the switch
    // without the dialog knowing (its first read can fail), and must stay.
    TrunkGroupChanges trunkGroups;
};

// The dialog's OK: port disable bits, bandwidth pairs, ability pairs (then
// the reset control write and the settling wait), trunk groups, in that
// order, each register read first and written back with only the chosen
// fields of the chosen ports changed. The trunk enable register is read and
// written only when a group changed, and then only the changed groups' bits
// are replaced. The first failure ends the sequence; what was written before
// it stays on the switch.
RegisterStatus applyPortConfig(SwitchRegisters &registers, const PortConfigChange &change, Clock &clock);

// What the switch is told to wait for after port abilities changed.
QString portSettingsWaitText();

// The "Port Config" section: port disable, bandwidth, ability and trunk
// registers as whole values, 13 pairs whatever the port count. A register
// that cannot be read or written is skipped (its key stays as it was).
RegisterStatus savePortConfig(SwitchRegisters &from, const IniFile &file, Clock &clock);
// Always writes the reset control register and waits, even for a file
// without the section; "Trunk" goes last, after the switch settled. A failed
// write does not stop the load; the first one is its result.
RegisterStatus loadPortConfig(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &portConfigSection();
