// kelvctl get and set: one register of one switch.
#include "Commands.h"
#include "ExitCode.h"
#include "Session.h"

#include "core/switch/WriteConfirmation.h"

#include <QJsonDocument>

namespace {

int registerArgument(const Session &session) {
    const QString &text = session.invocation().registerText;
    const auto reg = parseRegisterText(text);
    if (!reg)
        failWith(ExitBadInput,
                 QStringLiteral("REG \"%1\" is no register address (0..0xFFFF, decimal or 0x hex)").arg(text));
    return *reg;
}

std::uint32_t valueArgument(const Session &session) {
    const QString &text = session.invocation().valueText;
    const auto value = parseValueText(text);
    if (!value)
        failWith(ExitBadInput,
                 QStringLiteral("VALUE \"%1\" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)").arg(text));
    return *value;
}

QJsonObject registerJson(const SwitchTarget &target, int reg, std::uint32_t value) {
    return {{QStringLiteral("switch"), switchJson(target)},
            {QStringLiteral("register"), registerText(reg)},
            {QStringLiteral("value"), double(value)},
            {QStringLiteral("hex"), hexText(value)}};
}

} // namespace

QString unconfirmedWriteText(const SwitchTarget &target, int reg, std::uint32_t readBack, std::uint32_t value) {
    return QStringLiteral("switch %1: register %2 reads %3 after writing %4 (sent %5 times)")
        .arg(target.describe(), registerText(reg), hexText(readBack), hexText(value))
        .arg(WriteAttempts);
}

int runGet(Session &session) {
    const SwitchTarget target = session.namedSwitch();
    const int reg = registerArgument(session);
    session.openAdapter();
    const RegisterValue value = session.registersOf(target.mac)->read(reg);
    session.requireNoFailure(target);
    const auto read = std::uint32_t(*value);
    if (session.invocation().json)
        session.output().writeJson(QJsonDocument(registerJson(target, reg, read)));
    else
        session.output().write(hexText(read) + QLatin1Char('\n'));
    return ExitDone;
}

int runSet(Session &session) {
    const SwitchTarget target = session.namedSwitch();
    const int reg = registerArgument(session);
    const std::uint32_t value = valueArgument(session);
    session.openAdapter();
    const auto registers = session.registersOf(target.mac);
    // Confirmed as the program confirms its writes, unless asked not to.
    ConfirmedWrite written;
    if (session.invocation().verify) {
        written = writeConfirmed(*registers, reg, int(value));
    } else {
        const RegisterStatus sent = registers->send(reg, int(value));
        if (!sent)
            written.error = sent.error();
    }
    session.requireNoFailure(target);
    const std::optional<std::uint32_t> readBack =
        written.readBack ? std::optional<std::uint32_t>(std::uint32_t(*written.readBack)) : std::nullopt;

    QJsonObject document = registerJson(target, reg, value);
    document.insert(QStringLiteral("readBack"), readBack ? QJsonValue(double(*readBack)) : QJsonValue());
    QString text =
        QStringLiteral("%1: wrote %2 to register %3").arg(target.describe(), hexText(value), registerText(reg));
    if (readBack)
        text += QStringLiteral(", read back %1").arg(hexText(*readBack));
    if (session.invocation().json)
        session.output().writeJson(QJsonDocument(document));
    else
        session.output().write(text + QLatin1Char('\n'));
    if (written.error && readBack)
        failWith(ExitSwitchFailed, unconfirmedWriteText(target, reg, *readBack, value));
    if (written.error)
        failWith(ExitSwitchFailed,
                 QStringLiteral("switch %1: writing register %2 failed").arg(target.describe(), registerText(reg)));
    return ExitDone;
}
