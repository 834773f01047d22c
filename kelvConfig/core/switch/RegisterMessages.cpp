#include "core/switch/RegisterMessages.h"

RegisterMessageRule fixedMessage(std::optional<RegisterOp> op, std::optional<int> reg, const QString &text,
                                 const QString &caption) {
    return {op, reg, [text, caption](const RegisterError &) { return RegisterMessage{text, caption}; }};
}

const RegisterMessageTable &standardRegisterMessages() {
    static const RegisterMessageTable table{
        fixedMessage(RegisterOp::Read, std::nullopt, QStringLiteral("get register error"), QStringLiteral("error")),
        fixedMessage(RegisterOp::Write, std::nullopt, QStringLiteral("Set register error"), QStringLiteral("error")),
    };
    return table;
}

namespace {
const RegisterMessageRule *firstMatch(const RegisterError &error, const RegisterMessageTable &table) {
    for (const RegisterMessageRule &rule : table)
        if ((!rule.op || *rule.op == error.op) && (!rule.reg || *rule.reg == error.reg))
            return &rule;
    return nullptr;
}
} // namespace

RegisterMessage registerMessage(const RegisterError &error, const RegisterMessageTable &table) {
    const RegisterMessageRule *rule = firstMatch(error, table);
    if (!rule)
        rule = firstMatch(error, standardRegisterMessages()); // covers both operations
    return rule->message(error);
}

QString macEqualsAddressText(const RegisterError &error) {
    return QStringLiteral("MAC= ") + error.mac.text() + QString::asprintf(" address=0x%x ", unsigned(error.reg));
}

QString macColonAddressText(const RegisterError &error) {
    QString text = QStringLiteral("MAC:");
    for (size_t i = 0; i < error.mac.bytes.size(); ++i) {
        if (i)
            text += QLatin1Char(':');
        text += QString::number(error.mac.bytes[i], 16);
    }
    return text + QString::asprintf(" address=0x%x ", unsigned(error.reg));
}
