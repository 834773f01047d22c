#include "Inputs.h"

#include "ExitCode.h"

#include "core/base/NumberText.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Up to ten decimal or eight hexadecimal digits, nothing around them but
// a final line break.
std::optional<std::uint64_t> parseNumber(const QString &text) {
    static constexpr NumberForm form{
        .blanksAround = false, .sign = false, .maxDecimalDigits = 10, .maxHexDigits = 8, .finalLineBreak = true};
    const std::optional<qint64> value = wholeNumber(text, form);
    return value ? std::optional(std::uint64_t(*value)) : std::nullopt;
}

} // namespace

std::optional<int> parseRegisterText(const QString &text) {
    const auto value = parseNumber(text);
    if (!value || *value > 0xFFFF)
        return std::nullopt;
    return int(*value);
}

std::optional<std::uint32_t> parseValueText(const QString &text) {
    const auto value = parseNumber(text);
    if (!value || *value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(*value);
}

std::optional<MacAddress> parseMacText(const QString &text) {
    static const QRegularExpression mac(
        QStringLiteral("^[0-9A-Fa-f]{1,2}([:-])[0-9A-Fa-f]{1,2}(\\1[0-9A-Fa-f]{1,2}){4}$"));
    if (!mac.match(text).hasMatch())
        return std::nullopt;
    return MacAddress::fromText(QString(text).replace(QLatin1Char('-'), QLatin1Char(':')));
}

QString hexText(std::uint32_t value) { return hexNumberText(value); }

QString registerText(int reg) { return QString::asprintf("0x%04X", unsigned(reg)); }

QString SwitchTarget::describe() const {
    return name.isEmpty() ? mac.text() : QStringLiteral("%1 (%2)").arg(mac.text(), name);
}

QString settingsNameOf(const MacAddress &mac, const IniFile::Snapshot &settings) {
    const QString name = switchName(mac.text(), settings);
    return name == Ini::NoName ? QString() : name;
}

SwitchTarget resolveSwitch(const QString &text, const IniFile::Snapshot &settings, const QString &settingsPath) {
    if (const auto mac = parseMacText(text))
        return {*mac, settingsNameOf(*mac, settings)};
    QList<MacAddress> named;
    settings.forEachKey(Ini::System, [&](const QString &key) {
        const auto mac = parseMacText(key);
        if (mac && !named.contains(*mac) && settingsNameOf(*mac, settings) == text)
            named.append(*mac);
    });
    if (named.isEmpty())
        failWith(ExitBadInput,
                 QStringLiteral("\"%1\" is no MAC address and no switch of %2 has that name").arg(text, settingsPath));
    if (named.size() > 1) {
        QStringList macs;
        for (const MacAddress &mac : named)
            macs.append(mac.text());
        std::sort(macs.begin(), macs.end());
        failWith(ExitBadInput, QStringLiteral("several switches are named \"%1\" (%2); name one by its MAC address")
                                   .arg(text, macs.join(QStringLiteral(", "))));
    }
    return {named.constFirst(), text};
}

KeyFile readKeyFile(const QString &path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        failWith(ExitBadInput, QStringLiteral("cannot read the key file %1").arg(path));
    const QString line = QString::fromLatin1(file.readLine(256)).trimmed();
    // Up to five decimal or four hexadecimal digits after a lower-case "0x".
    static constexpr NumberForm keyForm{
        .blanksAround = false, .sign = false, .upperCaseHexPrefix = false, .maxDecimalDigits = 5, .maxHexDigits = 4};
    const std::optional<qint64> value = wholeNumber(line, keyForm);
    if (!value || !isValidAuthKey(long(*value)))
        failWith(ExitBadInput, QStringLiteral("the first line of the key file %1 is no key (0..65535, decimal or "
                                              "0x hex)")
                                   .arg(path));
    KeyFile read{int(*value), {}};
    if (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        read.warning = QStringLiteral("the key file %1 can be read by other users (chmod 600 it)").arg(path);
    return read;
}
