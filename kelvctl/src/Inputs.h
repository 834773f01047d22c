// What the command line names, checked before anything is sent: register
// addresses and values, switches (a MAC text or a name of the settings
// file) and the key file.
#pragma once

#include "core/base/MacAddress.h"
#include "core/files/IniFile.h"

#include <QString>

#include <cstdint>
#include <optional>

// 0..0xFFFF, decimal or hexadecimal after "0x"; the whole text.
std::optional<int> parseRegisterText(const QString &text);
// 0..0xFFFFFFFF, decimal or hexadecimal after "0x"; the whole text.
std::optional<std::uint32_t> parseValueText(const QString &text);
// Six groups of one or two hexadecimal digits joined by ':' or '-'.
std::optional<MacAddress> parseMacText(const QString &text);

// "0x%X", as the program shows register values.
QString hexText(std::uint32_t value);
// "0x%04X": a register address.
QString registerText(int reg);

// A switch the command line named.
struct SwitchTarget {
    MacAddress mac;
    QString name; // from the settings file; empty when it has none

    // "02:00:00:00:10:01 (core)", or the bare MAC text.
    QString describe() const;
    friend bool operator==(const SwitchTarget &, const SwitchTarget &) = default;
};

// The settings file's name of a switch, empty when it has none.
QString settingsNameOf(const MacAddress &mac, const IniFile::Snapshot &settings);
// SWITCH: a MAC text, or the name of exactly one switch in the settings
// file's [SYSTEM] section. Throws a CommandFailure (bad input) otherwise.
SwitchTarget resolveSwitch(const QString &text, const IniFile::Snapshot &settings, const QString &settingsPath);

struct KeyFile {
    int key = 0;
    QString warning; // when others may read the file; empty otherwise
};
// The key on the first line of the file: decimal, or hexadecimal after
// "0x", 0..0xFFFF. Throws a CommandFailure (bad input) whose message never
// quotes the file.
KeyFile readKeyFile(const QString &path);
