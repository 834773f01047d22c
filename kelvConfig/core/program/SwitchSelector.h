// Entries of the main window's "Selected Switch Mac:" list: one per switch
// of the library's database, in its order, as "MAC (name)".
#pragma once

#include "core/base/MacAddress.h"
#include "core/switch/SwitchLibrary.h"

#include <QList>
#include <QString>

struct SelectorEntry {
    MacAddress mac;
    QString text;
};

// "0A:1B:2C:3D:4E:5F (SWITCH1)"
QString selectorEntryText(const QString &macText, const QString &name);
// The part of an entry before its first blank or opening parenthesis.
QString macTextOfSelectorEntry(const QString &entryText);

// Reads the switch database of `library`; a switch without a name gets
// "SWITCH<position + 1>", written to the settings file.
QList<SelectorEntry> readSelectorEntries(SwitchLibrary &library = switchLibrary());
