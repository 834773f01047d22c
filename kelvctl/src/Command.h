// A command of kelvctl as one object: its words, arguments, options,
// summary and what it does. Every command is listed once, in
// CommandRegistry.cpp; the command line, --help, the manual page and the
// README's command table are all made from that list.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Session;

// The options kelvctl knows; each command names those it takes (the
// common ones it takes anyway, CommandLine.cpp).
enum class Option {
    Interface,
    Settings,
    KeyFile,
    TimeoutRetries,
    Json,
    Wait,
    All,
    Verify,
    NoVerify,
    Watch,
    Passes,
    Format,
    Dot,
    Verbose,
    AnyLayout,
    OnlyDiffering,
};
constexpr Option LastOption = Option::OnlyDiffering;

// How a result is written (Writer.h).
enum class Format { Text, Json, Prometheus };

struct CommandArgument {
    QString name; // "SWITCH"
    QString description;
};

class Command {
public:
    virtual ~Command() = default;

    QStringList words;                   // "config", "save"
    QString summary;                     // one line, lower case, no full stop: --help, manual page, README
    QString details;                     // more for the manual page, whole sentences; may be empty
    QList<CommandArgument> arguments;    // without --all
    QList<CommandArgument> allArguments; // with --all (when it takes that option)
    QList<Option> options;               // besides the common ones
    QList<Format> formats{Format::Text, Format::Json};

    // "config save"
    QString name() const { return words.join(QLatin1Char(' ')); }

    // Checks what the command line names, opens the adapter only then,
    // does the work through the program's core and hands its result to the
    // session's writer. Returns the exit code or throws a CommandFailure.
    virtual int run(Session &session) const = 0;

    // The name of config save, for its benchmark, which starts a session
    // without a command line.
    static inline const QString ConfigSave = QStringLiteral("config save");
};

// The arguments several commands share.
extern const CommandArgument SwitchArgument;
extern const CommandArgument RegisterArgument;
