#include "core/program/SavedPortLayout.h"

#include "core/base/NumberText.h"
#include "core/switch/SwitchAccess.h"

namespace {

std::optional<int> number(const IniFile &file, const QString &key) {
    const std::optional<QString> text = file.readValue(SavedPortLayout::Section, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const QString trimmed = text->trimmed();
    const int value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? trimmed.mid(2).toInt(&ok, 16)
                                                                                   : trimmed.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

RegisterStatus SavedPortLayout::save(SwitchRegisters &from, const IniFile &file) {
    const RegisterResult<PortLayout> layout = readPortLayout(from);
    if (!layout)
        return layout.error();
    file.writeStrings({{Section, PortCountKey, hexNumberText(layout->portCount)},
                       {Section, PortMapKey, hexNumberText(layout->variant)}});
    return registerDone();
}

std::optional<PortLayout> SavedPortLayout::of(const IniFile &file) {
    const std::optional<int> portCount = number(file, PortCountKey), variant = number(file, PortMapKey);
    if (!portCount || !variant || (*portCount != 24 && *portCount != 26) || *variant < 0 ||
        *variant >= PortMap::Variants)
        return std::nullopt;
    PortLayout layout;
    layout.portCount = *portCount;
    layout.variant = *variant;
    return layout;
}

QString portLayoutText(const PortLayout &layout) {
    return QStringLiteral("%1 ports, port map %2").arg(layout.portCount).arg(layout.variant);
}

RegisterResult<std::optional<PortLayoutMismatch>> findPortLayoutMismatch(SwitchRegisters &target, const IniFile &file) {
    const std::optional<PortLayout> saved = SavedPortLayout::of(file);
    if (!saved)
        return std::optional<PortLayoutMismatch>();
    const RegisterResult<PortLayout> layout = readPortLayout(target);
    if (!layout)
        return layout.error();
    if (*layout == *saved)
        return std::optional<PortLayoutMismatch>();
    return std::optional(PortLayoutMismatch{*saved, *layout});
}

QString portLayoutMismatchText(const PortLayoutMismatch &mismatch, const QString &targetName) {
    return QStringLiteral("The file was saved from a switch with %1; %2 has %3: its port settings, VLAN members "
                          "and trunk groups would land on other ports.")
        .arg(portLayoutText(mismatch.file), targetName, portLayoutText(mismatch.target));
}
