/*
 * Turns the numbered keys of the settings file into an ordered list of switches and back. Reading
 * goes through entriesOf, which works on one snapshot; read(), the append functions and the
 * unicast targets all build on it, so they agree on what counts as an entry. Changes are first
 * collected as a list of writes and then handed to the file together. The library's unicast list
 * is a separate copy, which follows the file only when rebuildUnicastList is called.
 */
#include "core/files/SwitchList.h"

#include "core/base/NumberText.h"
#include "core/files/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include <QSet>

namespace {

// K of a key spelt as entryKey(K) spells it, letters in either case; else 0.
int entryNumberOf(const QString &key) {
    // Two letters and one to ten digits, as many as the largest int has. A leading zero is
    // refused, so "sw01" is no second spelling of "sw1".
    if (key.size() < 3 || key.size() > 12 || key[0].toLower() != QLatin1Char('s') ||
        key[1].toLower() != QLatin1Char('w') || key[2] == QLatin1Char('0'))
        return 0;
    // Ten digits can exceed an int but fit in 64 bits: "sw9999999999" is computed without overflow
    // and then rejected below.
    qint64 number = 0;
    for (QChar c : QStringView(key).sliced(2)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        number = number * 10 + (c.unicode() - '0');
    }
    return number <= std::numeric_limits<int>::max() ? int(number) : 0;
}

// Entries 1..count, found from the keys the section holds: counting up to
// count instead would take for ever when count is huge.
QList<SwitchList::Entry> entriesOf(const IniFile::Snapshot &settings) {
    const int count = settings.readInt(Ini::SwitchDb, SwitchList::CountKey, 0);
    QList<int> numbers;
    settings.forEachKey(Ini::SwitchDb, [&](const QString &key) {
        const int number = entryNumberOf(key);
        if (number >= 1 && number <= count)
            numbers.append(number);
    });
    // The section may hold its keys in any order, so sorting restores list order. Spellings such
    // as "SW3" and "sw3" give the same number, and unique needs the equal ones side by side.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QList<SwitchList::Entry> entries;
    for (int number : numbers) {
        // The default equals the end marker, so a key that cannot be found is skipped like one
        // that holds the marker.
        QString macText = settings.readString(Ini::SwitchDb, SwitchList::entryKey(number), SwitchList::EndOfList,
                                              SwitchList::MacTextMaxChars);
        if (macText != SwitchList::EndOfList)
            entries.append({number, macText});
    }
    return entries;
}

} // namespace

QString SwitchList::entryKey(int number) { return QStringLiteral("sw%1").arg(number); }

QList<SwitchList::Entry> SwitchList::read() { return entriesOf(settingsFile().snapshot()); }

QList<IniFile::Entry> SwitchList::appendMissingEntries(const IniFile::Snapshot &settings, const QStringList &macTexts) {
    const QList<Entry> entries = entriesOf(settings);
    QSet<QString> listed;
    for (const Entry &entry : entries)
        listed.insert(entry.macText);
    // Starts from the stored count and not from the number of entries, so gaps are not refilled:
    // with count 5 and sw2 missing, the next entry is sw6.
    int count = settings.readInt(Ini::SwitchDb, CountKey, 0);
    // With the largest count and a last entry sw12, the next text becomes sw13 and the count is
    // written as 13.
    if (count == std::numeric_limits<int>::max()) // cannot grow: the list ends at its last entry
        count = entries.isEmpty() ? 0 : entries.back().number;
    QList<IniFile::Entry> writes;
    for (const QString &macText : macTexts) {
        if (listed.contains(macText) || count == std::numeric_limits<int>::max())
            continue;
        // Recorded at once, so a text that occurs twice in macTexts is appended once.
        listed.insert(macText);
        ++count;
        writes.append({Ini::SwitchDb, entryKey(count), macText});
        writes.append({Ini::SwitchDb, CountKey, QString::number(count)});
    }
    return writes;
}

bool SwitchList::appendIfMissing(const QString &macText) {
    const IniFile settings = settingsFile();
    const QList<IniFile::Entry> writes = appendMissingEntries(settings.snapshot(), {macText});
    // False also when the write itself reports failure, not only when the text was already listed.
    return !writes.isEmpty() && settings.writeStrings(writes);
}

void SwitchList::write(const QList<Row> &rows) {
    // One rewrite of the file: a crash in between cannot leave the list half
    // rewritten, with entries and count of different lists.
    QList<IniFile::Entry> writes;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        writes.append({Ini::SwitchDb, entryKey(int(i) + 1), row.macText.left(MacTextMaxChars)});
        writes.append({Ini::System, row.macText, row.name});
        writes.append({Ini::Auth, row.macText, row.keyText});
    }
    // Readers ignore keys above the count, so this line is what drops old entries when the list
    // gets shorter; no rows gives count 0, an empty list.
    writes.append({Ini::SwitchDb, CountKey, QString::number(rows.size())});
    settingsFile().writeStrings(writes);
}

QList<UnicastTarget> SwitchList::unicastTargets(const IniFile::Snapshot &settings) {
    QList<UnicastTarget> targets;
    // List and keys come from the same snapshot, so a concurrent edit cannot pair an entry with a
    // key from a later state.
    for (const Entry &entry : entriesOf(settings))
        if (const std::optional<MacAddress> mac = MacAddress::fromText(entry.macText))
            targets.append({*mac, authKeyOf(entry.macText, settings)});
    return targets;
}

void SwitchList::rebuildUnicastList(SwitchLibrary &library) {
    // Reads the file anew, so call it after the list or its keys have been written.
    library.setUnicastList(unicastTargets(settingsFile().snapshot()));
}

long parseKeyText(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    // "0x1F" gives 31, but "0X1F" and " 0x1F" are read in base 10 and stop at the x, giving 0.
    const int base = bytes.startsWith("0x") ? 16 : 10;
    return std::strtol(bytes.constData(), nullptr, base);
}

bool isValidAuthKey(long key) { return key >= 0 && key <= 0xFFFF; }

// The cast keeps the low 32 bits, so check a key with isValidAuthKey first: -1 would turn into
// 4294967295.
QString authKeyText(long key) { return hexNumberText(quint32(key)); }
