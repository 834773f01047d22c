// The program's list of known switches in the settings file: [SWDB] count
// and sw1..swN hold MAC texts, [SYSTEM] their names and [AUTH] their keys.
// The Overview page appends discovered switches to it and feeds the
// library's unicast hello list from it; the Switch database dialog edits it.
#pragma once

#include "core/files/IniFile.h"
#include "core/switch/SwitchLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SwitchList {

inline const QString CountKey = QStringLiteral("count");
inline const QString EndOfList = QStringLiteral("END"); // a missing "sw<K>" reads as this
constexpr int MacTextMaxChars = 127;                    // a 128-character buffer

// "sw<number>"
QString entryKey(int number);

struct Entry {
    int number; // K of its key "sw<K>"
    QString macText;
};
// Entries 1..count in order; keys reading "END" are skipped.
QList<Entry> read();

// Appends macText as entry count+1 unless some entry holds exactly that
// text. Returns true when it was appended.
bool appendIfMissing(const QString &macText);
// The writes that append, in order, every text of macTexts that no entry of
// the list in `settings` holds (each as the next entry, then the count), for
// one rewrite of the file with others. Empty when all are listed.
QList<IniFile::Entry> appendMissingEntries(const IniFile::Snapshot &settings, const QStringList &macTexts);

// One row of the Switch database dialog, its cells as shown.
struct Row {
    QString name;
    QString macText;
    QString keyText;
};
// Rewrites the list: sw1..swR with the rows' MAC texts, their names and key
// texts unchanged, then count = R. Keys above R stay in the file.
void write(const QList<Row> &rows);

// Every entry of the list in `settings` with its [AUTH] key, in list order;
// an entry whose text is no MAC address is left out (the library refuses it).
QList<UnicastTarget> unicastTargets(const IniFile::Snapshot &settings);
// Replaces the library's unicast list with the entries of the settings file.
void rebuildUnicastList(SwitchLibrary &library = switchLibrary());

} // namespace SwitchList

// An authentication key as the user types it: base 16 when the text starts
// with exactly "0x" (lower-case x), else base 10; leading blanks and a sign
// allowed, conversion stops at the first character that does not fit, no
// digits give 0. Out-of-range texts saturate, so they stay out of range.
long parseKeyText(const QString &text);
bool isValidAuthKey(long key);
// "0x%X": the form in which keys are listed and stored.
QString authKeyText(long key);
