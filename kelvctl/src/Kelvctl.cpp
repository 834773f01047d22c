#include "Kelvctl.h"

#include "CommandLine.h"
#include "Commands.h"
#include "ExitCode.h"
#include "Session.h"

#include <QJsonValue>

QJsonObject switchJson(const SwitchTarget &target) {
    return {{QStringLiteral("mac"), target.mac.text()},
            {QStringLiteral("name"), target.name.isEmpty() ? QJsonValue() : QJsonValue(target.name)}};
}

int runKelvctl(const QStringList &arguments, Output &output) {
    try {
        const auto parsed = parseCommandLine(arguments);
        if (const auto *help = std::get_if<HelpRequest>(&parsed)) {
            output.write(help->text);
            return ExitDone;
        }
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
        return failure.code;
    }
}
