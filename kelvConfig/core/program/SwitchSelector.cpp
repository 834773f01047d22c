#include "core/program/SwitchSelector.h"

#include "core/files/Settings.h"

QString selectorEntryText(const QString &macText, const QString &name) {
    return macText + QStringLiteral(" (") + name + QLatin1Char(')');
}

QString macTextOfSelectorEntry(const QString &entryText) {
    qsizetype end = 0;
    while (end < entryText.size() && entryText[end] != QLatin1Char(' ') && entryText[end] != QLatin1Char('('))
        ++end;
    return entryText.left(end);
}

QList<SelectorEntry> readSelectorEntries(SwitchLibrary &library) {
    QList<SelectorEntry> entries;
    const QList<DiscoveredSwitch> found = library.switches();
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString macText = found[i].mac.text();
        entries.append({found[i].mac, selectorEntryText(macText, switchNameOrGenerate(macText, int(i) + 1))});
    }
    return entries;
}
