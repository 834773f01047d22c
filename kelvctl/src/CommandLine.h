// The command line of kelvctl: the commands of the registry
// (CommandRegistry.h), their arguments and options, parsed into one
// Invocation. Only the shape is checked here
// (counts, option values that are numbers); what the texts name (a switch,
// a register, a file) is checked by Inputs.h before anything is sent.
#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct Invocation {
    QString command; // the command's name, "config save"

    // Options of every sub-command.
    QString interfaceName; // -i/--interface; empty: the only adapter there is
    QString settingsPath;  // --settings; empty: kelv.ini of the current directory
    QString keyFile;       // --key-file; empty: keys from the settings file
    int timeoutRetries = 0;
    Format format = Format::Text; // --format, or --json
    bool verbose = false;         // the library's own lines on standard error

    // Arguments and options of some.
    QString switchText; // SWITCH
    QString registerText;
    QString valueText;
    QString path;               // FILE, or FOLDER with config save --all
    bool all = false;           // every switch of the network
    int waitSeconds = 2;        // for hello replies
    bool verify = true;         // set: read back (confirmed), unless --no-verify
    bool dot = false;           // discover: the graph in Graphviz DOT
    bool anyLayout = false;     // config load: also from a switch of another port layout
    bool onlyDiffering = false; // config load: only the registers that differ
    std::optional<int> watchSeconds;
    int passes = 0; // with --watch: stop after this many (0: until interrupted)
};

// --help of the program or of a sub-command: the text to print.
struct HelpRequest {
    QString text;
};

// Parses the arguments (the program name first). Bad usage throws a
// CommandFailure with ExitBadInput and a message that says what is wrong.
std::variant<Invocation, HelpRequest> parseCommandLine(const QStringList &arguments);

// The --help text of the whole program, of a group of commands ("config")
// and of one command.
QString programHelp();
QString groupHelp(const QString &group);
QString commandHelp(const Command &command);
// "counters SWITCH | --all": a command's words and arguments, as the help shows them.
QString commandSynopsis(const Command &command);

// Whether the arguments ask for JSON (--json, --format json), looked at
// before they are parsed, so that even bad usage is told as JSON.
bool asksForJson(const QStringList &arguments);
// Whether they ask for --verbose, before the library is loaded.
bool asksForVerbose(const QStringList &arguments);
