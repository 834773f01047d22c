// kelvctl get and set: one register of one switch.
#include "Command.h"
#include "CommandTexts.h"
#include "ExitCode.h"
#include "Result.h"
#include "Session.h"

#include "core/switch/WriteConfirmation.h"

namespace {

// The parsed value is dereferenced right after the check, so this relies on failWith ending the
// command by throwing and not returning. The same holds for valueArgument.
int registerArgument(const Session &session) {
    const QString &text = session.invocation().registerText;
    const auto reg = parseRegisterText(text);
    if (!reg)
        failWith(ExitBadInput,
                 QStringLiteral("REG \"%1\" is no register address (0..0xFFFF, decimal or 0x hex)").arg(text));
    return *reg;
}

// The value stays unsigned here. The register classes take an int, so the commands cast on the way
// in and cast back before showing a value.
std::uint32_t valueArgument(const Session &session) {
    const QString &text = session.invocation().valueText;
    const auto value = parseValueText(text);
    if (!value)
        failWith(ExitBadInput,
                 QStringLiteral("VALUE \"%1\" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)").arg(text));
    return *value;
}

// JSON numbers are doubles, which hold every 32-bit value exactly: 0xFFFFFFFF goes out as
// 4294967295, where the same bits as an int would show -1.
Result registerResult(const SwitchTarget &target, int reg, std::uint32_t value) {
    Result result;
    result.field(QStringLiteral("switch"), switchJson(target))
        .field(QStringLiteral("register"), registerText(reg))
        .field(QStringLiteral("value"), double(value))
        .field(QStringLiteral("hex"), hexText(value));
    return result;
}

class GetCommand : public Command {
public:
    GetCommand() {
        words = {QStringLiteral("get")};
        summary = QStringLiteral("reads a register");
        arguments = {SwitchArgument, RegisterArgument};
    }

    int run(Session &session) const override {
        const SwitchTarget target = session.namedSwitch();
        const int reg = registerArgument(session);
        session.openAdapter();
        const RegisterValue value = session.registersOf(target.mac)->read(reg);
        // This has to come before the dereference of `value`: ToolRegisters notes the error of a
        // read that finally failed, and this check throws it.
        session.requireNoFailure(target);
        const auto read = std::uint32_t(*value);
        session.write(registerResult(target, reg, read).line(hexText(read)));
        return ExitDone;
    }
};

class SetCommand : public Command {
public:
    SetCommand() {
        words = {QStringLiteral("set")};
        summary = QStringLiteral("writes a register");
        arguments = {SwitchArgument,
                     RegisterArgument,
                     {QStringLiteral("VALUE"), QStringLiteral("The value, 32 bits, decimal or 0x hex.")}};
        options = {Option::Verify, Option::NoVerify};
    }

    int run(Session &session) const override {
        const SwitchTarget target = session.namedSwitch();
        const int reg = registerArgument(session);
        // Both texts are parsed before the adapter is opened, so a bad VALUE ends the run before
        // the register is touched.
        const std::uint32_t value = valueArgument(session);
        session.openAdapter();
        const auto registers = session.registersOf(target.mac);
        // Confirmed as the program confirms its writes, unless asked not to.
        ConfirmedWrite written;
        if (session.invocation().verify) {
            written = writeConfirmed(*registers, reg, int(value));
        } else {
            // Without confirmation there is no read-back, so `written.readBack` stays empty and
            // the JSON shows null for it.
            const RegisterStatus sent = registers->send(reg, int(value));
            if (!sent)
                written.error = sent.error();
        }
        // A failed register operation that ToolLibrary noted ends the run here, before a result is
        // written. An error still in `written` below is one the library did not note for this
        // switch.
        session.requireNoFailure(target);
        const std::optional<std::uint32_t> readBack =
            written.readBack ? std::optional<std::uint32_t>(std::uint32_t(*written.readBack)) : std::nullopt;

        QString text =
            QStringLiteral("%1: wrote %2 to register %3").arg(target.describe(), hexText(value), registerText(reg));
        if (readBack)
            text += QStringLiteral(", read back %1").arg(hexText(*readBack));
        // The result goes out before the error checks, so a run whose write was not confirmed
        // still shows the value read back. The JSON writer then adds no error document, because a
        // result has been written.
        session.write(registerResult(target, reg, value)
                          .field(QStringLiteral("readBack"), readBack ? QJsonValue(double(*readBack)) : QJsonValue())
                          .line(text));
        // A read-back value beside an error allows the message that compares both values; without
        // one only the failed write can be named.
        if (written.error && readBack)
            failWith(ExitSwitchFailed, unconfirmedWriteText(target, reg, *readBack, value));
        if (written.error)
            failWith(ExitSwitchFailed,
                     QStringLiteral("switch %1: writing register %2 failed").arg(target.describe(), registerText(reg)));
        return ExitDone;
    }
};

} // namespace

// The command is built on the first call and lives until the program ends, so callers may keep the
// reference.
const Command &getCommand() {
    static const GetCommand command;
    return command;
}

const Command &setCommand() {
    static const SetCommand command;
    return command;
}
