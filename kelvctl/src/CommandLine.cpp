#include "CommandLine.h"

#include "CommandRegistry.h"
#include "ExitCode.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

namespace {

QCommandLineOption optionOf(Option option) {
    switch (option) {
    case Option::Interface:
        return QCommandLineOption{QStringList{QStringLiteral("i"), QStringLiteral("interface")},
                                  QStringLiteral("The adapter to use; needed when the library offers more than one."),
                                  QStringLiteral("NAME")};
    case Option::Settings:
        return QCommandLineOption{
            QStringLiteral("settings"),
            QStringLiteral("The settings file with the switches' names and keys (default: kelv.ini of the "
                           "current directory; an installed kelvctl without one there uses "
                           "~/.config/kelv/kelv.ini)."),
            QStringLiteral("PATH")};
    case Option::KeyFile:
        return QCommandLineOption{
            QStringLiteral("key-file"),
            QStringLiteral("A file whose first line is the authentication key (decimal or 0x hex) for every "
                           "switch of this run, instead of the settings file's [AUTH] keys."),
            QStringLiteral("PATH")};
    case Option::TimeoutRetries:
        return QCommandLineOption{
            QStringLiteral("timeout-retries"),
            QStringLiteral("Asks a register again up to N times when it did not answer, with a growing pause "
                           "in between (default 0)."),
            QStringLiteral("N")};
    case Option::Json:
        return QCommandLineOption{QStringLiteral("json"),
                                  QStringLiteral("Writes one JSON document (see README.md, \"kelvctl\").")};
    case Option::Wait:
        return QCommandLineOption{
            QStringLiteral("wait"),
            QStringLiteral("Seconds to wait for hello replies before the switches are read (default 2)."),
            QStringLiteral("SECONDS")};
    case Option::All:
        return QCommandLineOption{QStringLiteral("all"),
                                  QStringLiteral("Every switch of the network, read concurrently.")};
    case Option::Dot:
        return QCommandLineOption{
            QStringLiteral("dot"),
            QStringLiteral("Writes the network as a Graphviz DOT graph (the Topology Map's tree), for your own "
                           "diagrams: kelvctl discover --dot | dot -Tsvg > network.svg")};
    case Option::Verify:
        return QCommandLineOption{QStringLiteral("verify"),
                                  QStringLiteral("Reads the register back, sends again while it differs and fails when "
                                                 "it still differs (the default).")};
    case Option::NoVerify:
        return QCommandLineOption{QStringLiteral("no-verify"),
                                  QStringLiteral("Sends the write alone, without reading it back.")};
    case Option::Watch:
        return QCommandLineOption{
            QStringLiteral("watch"),
            QStringLiteral("Reads again every SECONDS and shows the sums since the start; with --json one "
                           "document per line and pass. Ends on Ctrl+C."),
            QStringLiteral("SECONDS")};
    case Option::Passes:
        return QCommandLineOption{QStringLiteral("count"), QStringLiteral("With --watch: stops after N passes."),
                                  QStringLiteral("N")};
    case Option::Format:
        return QCommandLineOption{
            QStringLiteral("format"),
            QStringLiteral("text (default) or json (as --json; a failure is then a JSON document too); "
                           "counters also prometheus: the text exposition format, one metric family per "
                           "counter kind with the labels switch and port."),
            QStringLiteral("FORMAT")};
    case Option::Verbose:
        return QCommandLineOption{
            QStringLiteral("verbose"),
            QStringLiteral("Shows the protocol library's own diagnostic lines, on standard error.")};
    case Option::AnyLayout:
        return QCommandLineOption{
            QStringLiteral("any-layout"),
            QStringLiteral("Loads a file saved from a switch of another port layout (port count or port map) "
                           "as it is: its port settings, VLAN members and trunk groups land on other ports.")};
    case Option::OnlyDiffering:
        return QCommandLineOption{
            QStringLiteral("only-differing"),
            QStringLiteral("Writes only the registers whose value differs from the switch's (as config diff "
                           "shows them), and waits for the switch only after a write.")};
    }
    return QCommandLineOption{QString()};
}

QString optionName(Option option) { return optionOf(option).names().constLast(); }

const QList<Option> &commonOptions() {
    static const QList<Option> options{Option::Interface, Option::Settings, Option::KeyFile, Option::TimeoutRetries,
                                       Option::Json,      Option::Format,   Option::Verbose};
    return options;
}

bool takesValue(const QString &argument) {
    if (!argument.startsWith(QLatin1Char('-')) || argument.contains(QLatin1Char('=')))
        return false;
    QString name = argument;
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    for (int o = int(Option::Interface); o <= int(LastOption); ++o) {
        const QCommandLineOption option = optionOf(Option(o));
        if (!option.valueName().isEmpty() && option.names().contains(name))
            return true;
    }
    return false;
}

// The words before the first option or after it that are not option values.
QStringList plainWords(const QStringList &arguments) {
    QStringList words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (takesValue(argument))
                ++i;
            continue;
        }
        words.append(argument);
    }
    return words;
}

QString synopsis(const Command &command, const QList<CommandArgument> &arguments) {
    QStringList parts = command.words;
    for (const CommandArgument &argument : arguments)
        parts.append(argument.name);
    return parts.join(QLatin1Char(' '));
}

const QString ExitCodesText =
    QStringLiteral("Exit codes: 0 done; 1 a switch did not answer or a register failed; 2 bad usage or bad input\n"
                   "(nothing was sent); 3 the adapter cannot be opened.\n");

QString optionsHelp(const QList<Option> &options) {
    QCommandLineParser parser;
    for (Option option : options)
        parser.addOption(optionOf(option));
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
    const QString text = parser.helpText();
    const qsizetype start = text.indexOf(QStringLiteral("Options:"));
    return start < 0 ? QString() : text.mid(start);
}

[[noreturn]] void badUsage(const QString &message, const QString &command = {}) {
    failWith(ExitBadInput, message + QStringLiteral("\n(see \"kelvctl %1--help\")")
                                         .arg(command.isEmpty() ? QString() : command + QLatin1Char(' ')));
}

int numberOption(const QCommandLineParser &parser, Option option, int min, int max, const QString &command) {
    bool ok = false;
    const QString text = parser.value(optionName(option));
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        badUsage(QStringLiteral("--%1 needs a whole number from %2 to %3, not \"%4\"")
                     .arg(optionName(option))
                     .arg(min)
                     .arg(max)
                     .arg(text),
                 command);
    return value;
}

QString formatsText(const QList<Format> &formats) {
    QStringList names;
    for (Format format : formats)
        names.append(format == Format::Json         ? QStringLiteral("json")
                     : format == Format::Prometheus ? QStringLiteral("prometheus")
                                                    : QStringLiteral("text"));
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

std::optional<Format> formatNamed(const QString &name) {
    if (name == QLatin1String("text"))
        return Format::Text;
    if (name == QLatin1String("json"))
        return Format::Json;
    if (name == QLatin1String("prometheus"))
        return Format::Prometheus;
    return std::nullopt;
}

QString commandLines(const QList<const Command *> &list) {
    QString text;
    for (const Command *command : list)
        text += QStringLiteral("  %1\n      %2\n").arg(commandSynopsis(*command), command->summary);
    return text;
}

} // namespace

QString commandSynopsis(const Command &command) {
    QString text = synopsis(command, command.arguments);
    if (!command.options.contains(Option::All))
        return text;
    if (command.arguments.isEmpty())
        return text + QStringLiteral(" [--all]");
    QStringList all{QStringLiteral("--all")};
    for (const CommandArgument &argument : command.allArguments)
        all.append(argument.name);
    return text + QStringLiteral(" | ") + all.join(QLatin1Char(' '));
}

QString programHelp() {
    QString text = QStringLiteral("Usage: kelvctl COMMAND [arguments] [options]\n\n"
                                  "The switches from a shell and from scripts.\n\nCommands:\n");
    text += commandLines(commands());
    text += QStringLiteral("\nSWITCH is a MAC address or a name from the settings file; REG and VALUE are decimal\n"
                           "or 0x hex. Keys come from the settings file's [AUTH] section (the default key\n"
                           "otherwise) or from --key-file, never from the command line.\n\n");
    text += optionsHelp(commonOptions());
    text += QStringLiteral("\n") + ExitCodesText +
            QStringLiteral("\"kelvctl COMMAND --help\" tells more about one command.\n");
    return text;
}

QString groupHelp(const QString &group) {
    const QList<const Command *> list = commandGroup(group);
    QStringList names;
    for (const Command *command : list)
        names.append(command->words.constLast());
    return QStringLiteral("Usage: kelvctl %1 %2 [arguments] [options]\n\nCommands:\n%3\n\"kelvctl %1 COMMAND --help\" "
                          "tells more about one of them.\n")
        .arg(group, names.join(QLatin1Char('|')), commandLines(list));
}

QString commandHelp(const Command &command) {
    QString text = QStringLiteral("Usage: kelvctl %1 [options]\n\n").arg(commandSynopsis(command));
    QString summary = command.summary;
    summary[0] = summary[0].toUpper();
    text += summary + QStringLiteral(".\n\nArguments:\n");
    const QList<CommandArgument> arguments = command.arguments + command.allArguments;
    for (const CommandArgument &argument : arguments)
        text += QStringLiteral("  %1  %2\n").arg(argument.name, -7).arg(argument.description);
    if (arguments.isEmpty())
        text += QStringLiteral("  none\n");
    text +=
        QStringLiteral("\n") + optionsHelp(command.options + commonOptions()) + QStringLiteral("\n") + ExitCodesText;
    return text;
}

bool asksForJson(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--json") || argument == QLatin1String("-json") ||
            argument == QLatin1String("--format=json") ||
            (argument == QLatin1String("--format") && arguments.value(i + 1) == QLatin1String("json")))
            return true;
    }
    return false;
}

bool asksForVerbose(const QStringList &arguments) {
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = end < 0 ? arguments : arguments.mid(0, end);
    return options.contains(QStringLiteral("--verbose")) || options.contains(QStringLiteral("-verbose"));
}

std::variant<Invocation, HelpRequest> parseCommandLine(const QStringList &arguments) {
    const QStringList words = plainWords(arguments);
    const bool wantsHelp = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    if (words.isEmpty()) {
        if (wantsHelp)
            return HelpRequest{programHelp()};
        badUsage(QStringLiteral("no command given"));
    }
    const Command *command = findCommand(words);
    if (!command && wantsHelp && !commandGroup(words.constFirst()).isEmpty())
        return HelpRequest{groupHelp(words.constFirst())};
    if (!command) {
        if (words.constFirst() == QLatin1String("config"))
            badUsage(QStringLiteral("\"config\" needs save, load or diff"), QStringLiteral("config"));
        badUsage(QStringLiteral("unknown command \"%1\"").arg(words.constFirst()));
    }
    const QString name = command->name();
    if (wantsHelp)
        return HelpRequest{commandHelp(*command)};

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QList<Option> offered = command->options + commonOptions();
    for (Option option : offered)
        parser.addOption(optionOf(option));
    if (!parser.parse(arguments))
        badUsage(parser.errorText(), name);

    const auto isSet = [&](Option option) { return offered.contains(option) && parser.isSet(optionName(option)); };
    Invocation invocation;
    invocation.command = name;
    invocation.interfaceName = parser.value(optionName(Option::Interface));
    invocation.settingsPath = parser.value(optionName(Option::Settings));
    invocation.keyFile = parser.value(optionName(Option::KeyFile));
    invocation.verbose = isSet(Option::Verbose);
    invocation.anyLayout = isSet(Option::AnyLayout);
    invocation.onlyDiffering = isSet(Option::OnlyDiffering);
    for (Option option : {Option::Interface, Option::Settings, Option::KeyFile})
        if (isSet(option) && parser.value(optionName(option)).isEmpty())
            badUsage(QStringLiteral("--%1 needs a value").arg(optionName(option)), name);
    if (isSet(Option::TimeoutRetries))
        invocation.timeoutRetries = numberOption(parser, Option::TimeoutRetries, 0, 10, name);
    if (isSet(Option::Wait))
        invocation.waitSeconds = numberOption(parser, Option::Wait, 0, 600, name);
    invocation.all = isSet(Option::All);
    invocation.verify = !isSet(Option::NoVerify);
    if (isSet(Option::Verify) && isSet(Option::NoVerify))
        badUsage(QStringLiteral("--verify and --no-verify exclude each other"), name);
    invocation.dot = isSet(Option::Dot);

    const QString formatText = parser.value(optionName(Option::Format));
    const std::optional<Format> format = formatText.isEmpty() ? Format::Text : formatNamed(formatText);
    if (!format || !command->formats.contains(*format))
        badUsage(QStringLiteral("--format is %1, not \"%2\"").arg(formatsText(command->formats), formatText), name);
    invocation.format = *format;
    if (isSet(Option::Json)) {
        if (invocation.format == Format::Prometheus)
            badUsage(QStringLiteral("--json and --format prometheus exclude each other"), name);
        invocation.format = Format::Json;
    }
    if (invocation.dot && invocation.format == Format::Json)
        badUsage(QStringLiteral("--dot and --json exclude each other"), name);
    if (isSet(Option::Watch))
        invocation.watchSeconds = numberOption(parser, Option::Watch, 1, 86400, name);
    if (isSet(Option::Passes)) {
        if (!invocation.watchSeconds)
            badUsage(QStringLiteral("--count goes with --watch"), name);
        invocation.passes = numberOption(parser, Option::Passes, 1, 1000000, name);
    }
    if (invocation.format == Format::Prometheus && invocation.watchSeconds)
        badUsage(QStringLiteral("--format prometheus writes one reading; run it from cron instead of --watch"), name);

    const QStringList given = parser.positionalArguments().mid(command->words.size());
    const QList<CommandArgument> &expected = invocation.all ? command->allArguments : command->arguments;
    QStringList names;
    for (const CommandArgument &argument : expected)
        names.append(argument.name);
    if (given.size() != names.size()) {
        if (invocation.all && command->arguments.size() > names.size() && given.size() > names.size())
            badUsage(QStringLiteral("give SWITCH or --all, not both"), name);
        badUsage(names.isEmpty() ? QStringLiteral("%1 takes no arguments").arg(name)
                                 : QStringLiteral("%1 needs %2").arg(name, names.join(QLatin1Char(' '))),
                 name);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &value = given[i];
        if (value.isEmpty())
            badUsage(QStringLiteral("%1 is empty").arg(names[i]), name);
        if (names[i] == QLatin1String("SWITCH"))
            invocation.switchText = value;
        else if (names[i] == QLatin1String("REG"))
            invocation.registerText = value;
        else if (names[i] == QLatin1String("VALUE"))
            invocation.valueText = value;
        else
            invocation.path = value;
    }
    return invocation;
}
