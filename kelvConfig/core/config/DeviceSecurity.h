// The "Device Security" registers without widgets: through which ports the
// switch accepts management (two mask registers, a set bit refuses the chip
// port), and the switch's authentication key.
//
// A key change is confirmed by reading the key register back with the new
// key: writes are not confirmed by the switch, and adopting a key the switch
// never took would leave the program unable to reach it.
#pragma once

#include "core/base/MacAddress.h"
#include "core/switch/PortSet.h"
#include "core/switch/RegisterSeam.h"
#include "core/switch/SwitchLibrary.h"

#include <QString>

#include <optional>

namespace DeviceSecurity {
constexpr int MaskLowRegister = 0x0201;  // chip ports 0..15
constexpr int MaskHighRegister = 0x0202; // chip ports 16..25 in bits 0..9
constexpr int AuthKeyRegister = 0x0209;
constexpr int KeyTextMaxChars = 127;

// What a refresh got. Each register is read even when an earlier one
// failed; the reading's error is the first failure.
struct SecuritySettings {
    std::optional<QString> keyText; // "0x%x" of the key's low 16 bits
    std::optional<int> maskLow;
    std::optional<int> maskHigh;
};
RegisterReading<SecuritySettings> readSecurity(SwitchRegisters &registers);

// The ports through which management is authorised (their boxes are
// ticked) after a mask read: chip ports 0..15 from the low mask, chip ports
// 16..portCount-1 from the high one; the other ports keep theirs.
void applyMaskLow(PortSet &authorised, int mask, int variant);
void applyMaskHigh(PortSet &authorised, int mask, int portCount, int variant);

struct Masks {
    int low = 0;
    int high = 0; // bits of chip ports portCount..25 stay 0
    friend bool operator==(const Masks &, const Masks &) = default;
};
Masks masksFromTicks(const PortSet &authorised, int portCount, int variant);
// True when the masks refuse management on every port of the switch: once
// written, the switch can no longer be managed at all.
bool refusesEveryPort(const Masks &masks, int portCount);
// The same asked of the ticks: none of the switch's ports 0..portCount-1 is
// authorised, so the masks built from them refuse every port.
bool authorisesNoPort(const PortSet &authorised, int portCount);

// The switch's port through which this workstation reaches it: the port of
// its link toward the workstation's adapter (the switch named the adapter as
// its neighbour), as a user port. Of several such links (the cable was
// moved, the old record stays) the freshest counts. Empty when the switch
// reported none, or names a port the switch does not have.
PortSet portsTowardWorkstation(const QList<DiscoveredLink> &links, const MacAddress &switchMac,
                               const MacAddress &workstation, int variant, int portCount);

// The key field: the whole text (blanks around it aside) must be a number
// from 0 to 0xFFFF, hexadecimal after "0x" or "0X", decimal otherwise.
std::optional<int> parseKeyField(const QString &text);
QString keyFieldText(int key); // "0x%x"

enum class KeyChange {
    Unchanged,    // the key was not to be written
    Adopted,      // the switch answers the new key; the program uses it
    NotConfirmed, // the read-back with the new key failed or gave another value; the old key stays
};

// Writes both masks (their results are not looked at, as the switch does
// not confirm them either); then, with a new key, writes it with the
// current key and reads it back with the new one. Only an answer that holds
// the new key (low 16 bits) adopts it (adoptAuthKey); without an answer it
// is read again, KeyConfirmAttempts times in all. The error: the key write
// could not be sent, and the old key stays. The read-back goes through
// `library`, the library `registers` came from.
constexpr int KeyConfirmAttempts = 3;
RegisterResult<KeyChange> writeSecurity(SwitchRegisters &registers, const Masks &masks, std::optional<int> newKey,
                                        SwitchLibrary &library = switchLibrary());

// The program uses `key` for the switch from now on: the active switch's key
// when it is that switch, [AUTH] of its MAC text as "0x%x", and the
// unicast hello list of `library` (rebuilt from the settings file).
void adoptAuthKey(const MacAddress &mac, int key, SwitchLibrary &library = switchLibrary());
} // namespace DeviceSecurity
