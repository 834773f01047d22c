#include "CommandRegistry.h"

// Each command is defined in its own file as `const Command &<name>()`.
// A new command is one line here, where --help should list it.
#define KELVCTL_COMMANDS(X)                                                                                            \
    X(interfacesCommand)                                                                                               \
    X(discoverCommand)                                                                                                 \
    X(getCommand)                                                                                                      \
    X(setCommand)                                                                                                      \
    X(portsCommand)                                                                                                    \
    X(vlanCommand)                                                                                                     \
    X(countersCommand)                                                                                                 \
    X(configSaveCommand)                                                                                               \
    X(configLoadCommand)                                                                                               \
    X(configDiffCommand)

#define KELVCTL_DECLARE(name) const Command &name();
KELVCTL_COMMANDS(KELVCTL_DECLARE)
#undef KELVCTL_DECLARE

const CommandArgument SwitchArgument{QStringLiteral("SWITCH"),
                                     QStringLiteral("A MAC address (0A:1B:2C:3D:4E:5F) or a switch name from the "
                                                    "settings file.")};
const CommandArgument RegisterArgument{QStringLiteral("REG"),
                                       QStringLiteral("A register address, 0..0xFFFF, decimal or 0x hex.")};

const QList<const Command *> &commands() {
#define KELVCTL_LIST(name) &name(),
    static const QList<const Command *> list{KELVCTL_COMMANDS(KELVCTL_LIST)};
#undef KELVCTL_LIST
    return list;
}

const Command *findCommand(const QStringList &words) {
    for (const Command *command : commands())
        if (words.mid(0, command->words.size()) == command->words)
            return command;
    return nullptr;
}

const Command *commandNamed(const QString &name) {
    for (const Command *command : commands())
        if (command->name() == name)
            return command;
    return nullptr;
}

QList<const Command *> commandGroup(const QString &group) {
    QList<const Command *> list;
    for (const Command *command : commands())
        if (command->words.size() > 1 && command->words.constFirst() == group)
            list.append(command);
    return list;
}
