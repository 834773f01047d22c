// The port layout a configuration file was saved from: the switch's port
// count and port-map variant, in a section of its own that the pages'
// sections never read ("Port Layout": "PortCount", "PortMap"). The pages
// keep ports as chip bits, so a file loaded into a switch of another layout
// puts its port settings, VLAN members and trunk groups on other ports;
// the layout lets a load ask first.
#pragma once

#include "core/files/IniFile.h"
#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"

#include <QString>

#include <optional>

namespace SavedPortLayout {
inline const QString Section = QStringLiteral("Port Layout");
inline const QString PortCountKey = QStringLiteral("PortCount");
inline const QString PortMapKey = QStringLiteral("PortMap");

// Reads the layout register of `from` and writes the section ("0x%X"
// values). A failed read writes nothing; the failure is returned.
RegisterStatus save(SwitchRegisters &from, const IniFile &file);
// The layout the file was saved from; empty when it names none (a file
// of an earlier save) or one no switch has.
std::optional<PortLayout> of(const IniFile &file);
} // namespace SavedPortLayout

// "26 ports, port map 2"
QString portLayoutText(const PortLayout &layout);

// A file saved from a switch of one layout, to be loaded into one of another.
struct PortLayoutMismatch {
    PortLayout file;
    PortLayout target;
    friend bool operator==(const PortLayoutMismatch &, const PortLayoutMismatch &) = default;
};
// Reads the layout of `target` when the file names one; empty when it names
// none or the target's.
RegisterResult<std::optional<PortLayoutMismatch>> findPortLayoutMismatch(SwitchRegisters &target, const IniFile &file);
// "The file was saved from a switch with 26 ports, port map 2; SWITCH3
// (02:00:00:00:10:03) has 24 ports, port map 1: its port settings, VLAN
// members and trunk groups would land on other ports."
QString portLayoutMismatchText(const PortLayoutMismatch &mismatch, const QString &targetName);
