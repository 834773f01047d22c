#include "CommandTexts.h"

#include "core/switch/WriteConfirmation.h"

#include <QJsonValue>

QString unconfirmedWriteText(const SwitchTarget &target, int reg, std::uint32_t readBack, std::uint32_t value) {
    return QStringLiteral("switch %1: register %2 reads %3 after writing %4 (sent %5 times)")
        .arg(target.describe(), registerText(reg), hexText(readBack), hexText(value))
        .arg(WriteAttempts);
}

QJsonObject switchJson(const SwitchTarget &target) {
    return {{QStringLiteral("mac"), target.mac.text()},
            {QStringLiteral("name"), target.name.isEmpty() ? QJsonValue() : QJsonValue(target.name)}};
}
