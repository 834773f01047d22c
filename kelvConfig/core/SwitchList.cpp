/*
 * Stores the known switches in the settings file as numbered entries, with a count that bounds
 * each read. Names and keys live in other sections under the MAC text. The list can be handed to
 * kelvLib as its unicast list, and the last functions convert and check authentication keys.
 */
#include "core/SwitchList.h"

#include "core/Settings.h"

#include <kelvLib.h>

#include <cstdlib>

QString SwitchList::entryKey(int number) { return QStringLiteral("sw%1").arg(number); }

QList<SwitchList::Entry> SwitchList::read() {
    const IniFile settings = settingsFile();
    const int count = settings.readInt(Ini::SwitchDb, CountKey, 0);
    QList<Entry> entries;
    for (int k = 1; k <= count; ++k) {
        QString macText = settings.readString(Ini::SwitchDb, entryKey(k), EndOfList, MacTextMaxChars);
        // A missing number is skipped and does not end the list: with a count of 3 and no sw2,
        // entries 1 and 3 are returned.
        if (macText != EndOfList)
            entries.append({k, macText});
    }
    return entries;
}

bool SwitchList::appendIfMissing(const QString &macText) {
    for (const Entry &entry : read())
        if (entry.macText == macText)
            return false;
    const IniFile settings = settingsFile();
    const int count = settings.readInt(Ini::SwitchDb, CountKey, 0);
    // The entry goes first and the count second; until the count is raised, read() does not reach
    // the new entry.
    settings.writeString(Ini::SwitchDb, entryKey(count + 1), macText);
    settings.writeString(Ini::SwitchDb, CountKey, QString::number(count + 1));
    return true;
}

void SwitchList::write(const QList<Row> &rows) {
    const IniFile settings = settingsFile();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        settings.writeString(Ini::SwitchDb, entryKey(int(i) + 1), row.macText.left(MacTextMaxChars));
        settings.writeString(Ini::System, row.macText, row.name);
        settings.writeString(Ini::Auth, row.macText, row.keyText);
    }
    // When the list gets shorter, higher-numbered entries stay in the file, but read() stops at
    // this count.
    settings.writeString(Ini::SwitchDb, CountKey, QString::number(rows.size()));
}

void SwitchList::rebuildUnicastList() {
    resetUnitcast();
    for (const Entry &entry : read())
        addUnitcast(entry.macText.toLatin1().constData(), authKeyOf(entry.macText));
}

long parseKeyText(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    // Only a lower-case prefix selects base 16: "0x1F" gives 31. strtol() stops at the first
    // foreign character, so "12ab" gives 12 and text without digits gives 0.
    const int base = bytes.startsWith("0x") ? 16 : 10;
    return std::strtol(bytes.constData(), nullptr, base);
}

bool isValidAuthKey(long key) { return key >= 0 && key <= 0xFFFF; }

QString authKeyText(long key) { return QString::asprintf("0x%X", unsigned(key)); }
