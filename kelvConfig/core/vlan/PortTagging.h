// Per-port VLAN behaviour: each port's tag mode and PVID index, as the Port
// Tagging Control list and the tag dialog show them, and the tag dialog's
// change of one port's mode.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "remove tag", "Insert tag (high priority only)", "Insert tag (all frame)",
// "Don't touch": the texts of tag modes 0-3.
const QStringList &tagModeTexts();

namespace PortTagColumn {
enum : int { Port = 0, Tag, PvidIndex, PvidVlanId, Count };
}
const QStringList &portTagHeaders();
const QList<int> &portTagWidthPercents();

// What the list shows of one chip port.
struct PortTag {
    int mode = 0;   // 0..3
    int pvid = 0;   // entry number
    int vlanId = 0; // of that entry; 0 for a port-based one
    friend bool operator==(const PortTag &, const PortTag &) = default;
};
// "%d" of userPort + 1, the mode's text, "Vlan%d", "%d".
QStringList portTagRowTexts(int userPort, const PortTag &tag);

// The list, one row per user port 0..portCount-1 (by the port map `variant`):
// the tag mode registers of chip ports 0-23, the one of chip ports 24 and 25
// (whose failure only matters on a 26-port switch), then per pair of chip
// ports its PVID register and the VLAN IDs of both PVIDs. A failure ends the
// reading with no rows.
using PortTagReading = RegisterReading<QList<PortTag>>;
PortTagReading readPortTags(SwitchRegisters &registers, int variant, int portCount);

// One chip port again (after the tag dialog): its tag mode register, its
// PVID register and the VLAN ID of its PVID; the first failure is the result.
RegisterResult<PortTag> readPortTag(SwitchRegisters &registers, int chipPort);

// What the tag dialog shows: the mode and the byte of the PVID register that
// holds the chip port, each when it could be read.
struct TagDialogValues {
    std::optional<int> mode;
    std::optional<int> pvidByte;
    friend bool operator==(const TagDialogValues &, const TagDialogValues &) = default;
};
TagDialogValues readTagDialogValues(SwitchRegisters &registers, int chipPort);

// Read-modify-write of the chip port's two mode bits; a mode outside 0..3 is
// not written (nothing happens).
RegisterStatus writeTagMode(SwitchRegisters &registers, int chipPort, int mode);
