#include "core/SwitchSelector.h"

#include "core/Settings.h"

#include <kelvLib.h>

QString selectorEntryText(const QString &macText, const QString &name) {
    return macText + QStringLiteral(" (") + name + QLatin1Char(')');
}

QString macTextOfSelectorEntry(const QString &entryText) {
    qsizetype end = 0;
    while (end < entryText.size() && entryText[end] != QLatin1Char(' ') && entryText[end] != QLatin1Char('('))
        ++end;
    return entryText.left(end);
}

QList<SelectorEntry> readSelectorEntries() {
    int count = 0;
    switchDatabaseGetTotalNumber(&count);
    QList<SelectorEntry> entries;
    for (int i = 0; i < count; ++i) {
        SelectorEntry entry;
        int chipId = 0, vendorId = 0, age = 0;
        if (switchDatabaseGetEntry(i, entry.mac.data(), &chipId, &vendorId, &age) < 0)
            break; // the database changed under the walk
        const QString macText = entry.mac.text();
        entry.text = selectorEntryText(macText, switchNameOrGenerate(macText, i + 1));
        entries.append(entry);
    }
    return entries;
}
