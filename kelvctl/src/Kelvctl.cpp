#include "Kelvctl.h"

#include "CommandLine.h"
#include "Commands.h"
#include "ExitCode.h"
#include "Session.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <optional>

QJsonObject switchJson(const SwitchTarget &target) {
    return {{QStringLiteral("mac"), target.mac.text()},
            {QStringLiteral("name"), target.name.isEmpty() ? QJsonValue() : QJsonValue(target.name)}};
}

namespace {

// {"error": {"command", "exitCode", "message", "operation", "register",
// "switch", "value"}}: every key always there, null where the failure has
// no such part.
QJsonDocument errorDocument(const CommandFailure &failure, const std::optional<Command> &command) {
    const std::optional<RegisterError> &reg = failure.registerError;
    const auto orNull = [](bool given, const QJsonValue &value) { return given ? value : QJsonValue(); };
    return QJsonDocument(QJsonObject{
        {QStringLiteral("error"),
         QJsonObject{
             {QStringLiteral("command"), orNull(command.has_value(), command ? commandName(*command) : QString())},
             {QStringLiteral("exitCode"), int(failure.code)},
             {QStringLiteral("message"), failure.message},
             {QStringLiteral("operation"),
              orNull(reg.has_value(),
                     reg && reg->op == RegisterOp::Read ? QStringLiteral("read") : QStringLiteral("write"))},
             {QStringLiteral("register"), orNull(reg.has_value(), reg ? registerText(reg->reg) : QString())},
             {QStringLiteral("switch"),
              orNull(failure.target.has_value(), failure.target ? switchJson(*failure.target) : QJsonObject())},
             {QStringLiteral("value"),
              orNull(reg && reg->op != RegisterOp::Read, reg ? double(std::uint32_t(reg->value)) : 0.0)}}}});
}

} // namespace

int runKelvctl(const QStringList &arguments, Output &output) {
    bool json = asksForJson(arguments);
    std::optional<Command> command;
    try {
        const auto parsed = parseCommandLine(arguments);
        if (const auto *help = std::get_if<HelpRequest>(&parsed)) {
            output.write(help->text);
            return ExitDone;
        }
        json = std::get<Invocation>(parsed).json;
        command = std::get<Invocation>(parsed).command;
        Session session(std::get<Invocation>(parsed), output);
        switch (session.invocation().command) {
        case Command::Interfaces: return runInterfaces(session);
        case Command::Discover: return runDiscover(session);
        case Command::Get: return runGet(session);
        case Command::Set: return runSet(session);
        case Command::Ports: return runPorts(session);
        case Command::Vlan: return runVlan(session);
        case Command::Counters: return runCounters(session);
        case Command::ConfigSave: return runConfigSave(session);
        case Command::ConfigLoad: return runConfigLoad(session);
        case Command::ConfigDiff: return runConfigDiff(session);
        }
        return ExitDone;
    } catch (const CommandFailure &failure) {
        output.error(failure.message);
        // A run that wrote its result already keeps it as its one document.
        if (json && !output.resultWritten())
            output.writeJson(errorDocument(failure, command));
        return failure.code;
    }
}
