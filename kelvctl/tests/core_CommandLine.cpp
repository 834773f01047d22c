// The command line and what it names, checked before anything is sent:
// sub-commands with their arguments and options, register addresses and
// values, switches by MAC or name, and the key file.
#include "CommandLine.h"
#include "CommandRegistry.h"
#include "ExitCode.h"
#include "Inputs.h"

#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Splits at spaces and drops empty pieces, so no argument here can hold a space. An empty line
// leaves just the program name, which is how the "no command given" case is made.
QStringList args(const QString &line) {
    return QStringList{QStringLiteral("kelvctl")} + line.split(' ', Qt::SkipEmptyParts);
}

// The EXPECT does not stop the test, so a line that yields help instead of an Invocation falls
// back to a default one; std::get on the wrong alternative would throw. A refused line throws
// CommandFailure out of this helper and fails the calling test.
Invocation parsed(const QString &line) {
    const auto result = parseCommandLine(args(line));
    EXPECT_TRUE(std::holds_alternative<Invocation>(result)) << line.toStdString();
    return std::holds_alternative<Invocation>(result) ? std::get<Invocation>(result) : Invocation{};
}

// The message of a command line that is refused; empty when it is not.
QString refusal(const QString &line) {
    try {
        // The result is dropped: a request for help counts as not refused too. The empty text
        // returned then cannot start with a non-empty expected message, so such a case fails in
        // the caller.
        parseCommandLine(args(line));
    } catch (const CommandFailure &failure) {
        // Checked here so that each refusal in this file's usage cases is also held to the exit
        // code for bad input, not just to its wording.
        EXPECT_EQ(failure.code, ExitBadInput) << line.toStdString();
        return failure.message;
    }
    return {};
}

TEST(CommandLine, EachCommandTakesItsArgumentsAndOptionsWhereverTheyStand) {
    // Options follow the arguments, and the register stays the text that was typed; turning it
    // into a number is left to parseRegisterText.
    const Invocation get = parsed("get core 0x0206 -i kn-b1 --settings my.ini --timeout-retries 3 --json");
    EXPECT_EQ(get.command, "get");
    EXPECT_EQ(get.switchText, "core");
    EXPECT_EQ(get.registerText, "0x0206");
    EXPECT_EQ(get.interfaceName, "kn-b1");
    EXPECT_EQ(get.settingsPath, "my.ini");
    EXPECT_EQ(get.timeoutRetries, 3);
    EXPECT_EQ(get.format, Format::Json);

    // The option stands before the command, so its value "kn-b1" must not be taken for the command
    // word.
    const Invocation set = parsed("--interface kn-b1 set 02:00:00:00:10:01 1543 0x12 --verify --key-file k");
    EXPECT_EQ(set.command, "set");
    EXPECT_EQ(set.interfaceName, "kn-b1");
    EXPECT_EQ(set.switchText, "02:00:00:00:10:01");
    EXPECT_EQ(set.registerText, "1543");
    EXPECT_EQ(set.valueText, "0x12");
    EXPECT_TRUE(set.verify);
    EXPECT_EQ(set.keyFile, "k");

    // A command of two words is named with one space between them. Load takes FILE before SWITCH,
    // the reverse of save, so a mix-up of the two positions shows here.
    const Invocation load = parsed("config load a.kcf edge");
    EXPECT_EQ(load.command, "config load");
    EXPECT_EQ(load.path, "a.kcf");
    EXPECT_EQ(load.switchText, "edge");

    // With --all the single argument is the folder and goes to path; switchText must stay empty,
    // as nothing names one switch.
    const Invocation saveAll = parsed("config save --all backups --wait 5");
    EXPECT_EQ(saveAll.command, "config save");
    EXPECT_TRUE(saveAll.all);
    EXPECT_EQ(saveAll.path, "backups");
    EXPECT_EQ(saveAll.waitSeconds, 5);
    EXPECT_TRUE(saveAll.switchText.isEmpty());

    const Invocation watch = parsed("counters --all --watch 10 --count 3 --json");
    EXPECT_EQ(watch.command, "counters");
    EXPECT_EQ(watch.watchSeconds, 10);
    EXPECT_EQ(watch.passes, 3);
    EXPECT_EQ(watch.format, Format::Json);

    EXPECT_EQ(parsed("counters core --format prometheus").format, Format::Prometheus);
    // Without --wait, discover listens for 2 seconds.
    EXPECT_EQ(parsed("discover").waitSeconds, 2);
}

TEST(CommandLine, BadUsageIsRefusedWithWhatIsWrong) {
    struct Case {
        const char *line;
        const char *message; // how the message starts
    };
    // Too many arguments get the same message as too few: "get core 1 2" and "get core". The "-1"
    // after --wait is read as its value and refused by range, not as an unknown option. An option
    // belongs to its command, so --verify, known to set, is unknown to get.
    const Case cases[] = {
        {"", "no command given"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"config", "\"config\" needs save, load or diff"},
        {"get core", "get needs SWITCH REG"},
        {"get core 1 2", "get needs SWITCH REG"},
        {"set core 0x10", "set needs SWITCH REG VALUE"},
        {"interfaces extra", "interfaces takes no arguments"},
        {"get core 1 --key 0x1234", "Unknown option 'key'."}, // a key never comes from the command line
        {"get core 1 --verify", "Unknown option 'verify'."},
        {"counters core --all", "give SWITCH or --all, not both"},
        {"counters", "counters needs SWITCH"},
        {"config save --all a b", "give SWITCH or --all, not both"},
        {"get core 1 --timeout-retries many", "--timeout-retries needs a whole number from 0 to 10, not \"many\""},
        {"discover --wait -1", "--wait needs a whole number from 0 to 600, not \"-1\""},
        {"counters core --count 2", "--count goes with --watch"},
        {"counters core --format xml", "--format is text, json or prometheus, not \"xml\""},
        {"counters core --json --format prometheus", "--json and --format prometheus exclude each other"},
        {"counters core --format prometheus --watch 5", "--format prometheus writes one reading"},
        {"get core 1 -i", "Missing value after '-i'."},
    };
    // Compares only the start, so the hint that may follow a message is not pinned here. The
    // second refusal() runs only when the check fails, to print what came instead.
    for (const Case &c : cases)
        EXPECT_TRUE(refusal(QString::fromLatin1(c.line)).startsWith(QString::fromLatin1(c.message)))
            << c.line << ": " << refusal(QString::fromLatin1(c.line)).toStdString();
}

TEST(CommandLine, HelpOfTheProgramAndOfEachCommand) {
    // Help comes back as a value of the variant, while bad usage is thrown. The ASSERT guards the
    // std::get below it.
    const auto program = parseCommandLine(args("--help"));
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(program));
    const QString text = std::get<HelpRequest>(program).text;
    for (const char *line : {"  config save SWITCH FILE | --all FOLDER", "  counters SWITCH | --all",
                             "  discover [--all]", "Exit codes: 0 done; 1 a switch did not answer"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;

    struct Case {
        const char *line;
        const char *usage;
    };
    // Help wins over whatever else is wrong with the line: "get --help" lacks its arguments, and
    // in "counters --watch --help" the --watch has no number, yet neither is refused. "--help
    // config" shows that the order does not matter, and "config" alone gets the help of its group,
    // although without --help it is bad usage.
    for (const Case &c : {Case{"get --help", "Usage: kelvctl get SWITCH REG [options]"},
                          Case{"config diff -h", "Usage: kelvctl config diff FILE SWITCH [options]"},
                          Case{"set x y --help", "Usage: kelvctl set SWITCH REG VALUE [options]"},
                          Case{"interfaces --help", "Usage: kelvctl interfaces [options]"},
                          Case{"discover --help", "Usage: kelvctl discover [--all] [options]"},
                          Case{"ports --help", "Usage: kelvctl ports SWITCH [options]"},
                          Case{"vlan --help", "Usage: kelvctl vlan SWITCH [options]"},
                          Case{"counters --watch --help", "Usage: kelvctl counters SWITCH | --all [options]"},
                          Case{"config --help", "Usage: kelvctl config save|load|diff [arguments] [options]"},
                          Case{"--help config", "Usage: kelvctl config save|load|diff [arguments] [options]"},
                          Case{"config save --help", "Usage: kelvctl config save SWITCH FILE | --all FOLDER"},
                          Case{"config load --help", "Usage: kelvctl config load FILE SWITCH [options]"}}) {
        const auto help = parseCommandLine(args(QString::fromLatin1(c.line)));
        ASSERT_TRUE(std::holds_alternative<HelpRequest>(help)) << c.line;
        EXPECT_TRUE(std::get<HelpRequest>(help).text.startsWith(QString::fromLatin1(c.usage))) << c.line;
    }
}

TEST(CommandLine, EveryCommandOfTheRegistryIsNamedByItsOwnWordsAndListedInTheHelp) {
    const QString program = programHelp();
    QStringList names;
    // Walks the registry itself, so a newly added command is checked without a change here.
    for (const Command *command : commands()) {
        const QString name = command->name();
        SCOPED_TRACE(name.toStdString());
        // Names must be unique, since commandNamed looks a command up by name alone.
        EXPECT_FALSE(names.contains(name));
        names.append(name);
        // Compares pointers, not names: if an earlier entry matched these words, the lookup would
        // return that one and this command could not be reached.
        EXPECT_EQ(findCommand(command->words), command) << "no command before it takes its words";
        EXPECT_EQ(commandNamed(name), command);
        EXPECT_FALSE(command->summary.isEmpty());
        // Pins the layout too: the synopsis indented by two spaces, the summary on the next line
        // by six.
        EXPECT_TRUE(program.contains("  " + commandSynopsis(*command) + "\n      " + command->summary + "\n"));
        const auto help = parseCommandLine(args(name + " --help"));
        ASSERT_TRUE(std::holds_alternative<HelpRequest>(help));
        // The space at the end makes sure the whole synopsis was matched and that more follows it.
        EXPECT_TRUE(std::get<HelpRequest>(help).text.startsWith("Usage: kelvctl " + commandSynopsis(*command) + " "));
    }
}

TEST(CommandLine, TheHelpOfTheConfigCommandsListsEachWithItsOptions) {
    // Without a guard, a result that is no help makes std::get throw, which the test framework
    // reports as a failure.
    const QString config = std::get<HelpRequest>(parseCommandLine(args("config -h"))).text;
    for (const char *line : {"  config save SWITCH FILE | --all FOLDER", "  config load FILE SWITCH",
                             "  config diff FILE SWITCH", "\"kelvctl config COMMAND --help\" tells more"})
        EXPECT_TRUE(config.contains(QString::fromLatin1(line))) << line;
    const QString load = std::get<HelpRequest>(parseCommandLine(args("config load --help"))).text;
    for (const char *option : {"--any-layout", "--only-differing", "--format <FORMAT>", "--verbose"})
        EXPECT_TRUE(load.contains(QString::fromLatin1(option))) << option;
}

TEST(CommandLine, JsonAndVerboseAreSeenBeforeTheArgumentsAreParsed) {
    struct Case {
        const char *line;
        bool json;
        bool verbose;
    };
    // These functions work on the raw arguments, so they also answer for lines the parser refuses:
    // "get core --json" lacks REG, but its failure must still be written as JSON. After "--"
    // nothing is an option any more, and a bare "json" as an argument asks for nothing.
    for (const Case &c : {Case{"get core --json", true, false}, Case{"get --format json", true, false},
                          Case{"get --format=json --verbose", true, true}, Case{"get --format text", false, false},
                          Case{"get -- --json --verbose", false, false}, Case{"set core 1 json", false, false}}) {
        EXPECT_EQ(asksForJson(args(QString::fromLatin1(c.line))), c.json) << c.line;
        EXPECT_EQ(asksForVerbose(args(QString::fromLatin1(c.line))), c.verbose) << c.line;
    }
    EXPECT_EQ(parsed("ports core --format json").format, Format::Json);
    EXPECT_EQ(parsed("ports core --format text").format, Format::Text);
    EXPECT_TRUE(parsed("get core 1 --verbose").verbose);
    // The formats depend on the command: ports offers two and says so, while counters also takes
    // prometheus.
    EXPECT_TRUE(refusal("ports core --format prometheus").startsWith("--format is text or json, not \"prometheus\""));
}

TEST(Inputs, RegistersAndValuesAreWholeDecimalOrHexNumbersInRange) {
    // An unset optional stands for a text that must be refused.
    struct Case {
        const char *text;
        std::optional<int> reg;
        std::optional<std::uint32_t> value;
    };
    // The same text goes through both parsers, which differ in their upper limit. 65536 is one
    // above 0xFFFF, so it is no register but still a value; 4294967296 is one above 0xFFFFFFFF and
    // is neither. Signs, blanks, a lone "0x" and trailing letters are refused, not skipped.
    const Case cases[] = {
        {"0x0206", 0x206, 0x206}, {"518", 518, 518},        {"0XFFFF", 0xFFFF, 0xFFFF},
        {"65536", {}, 65536},     {"0x10000", {}, 0x10000}, {"0xFFFFFFFF", {}, 0xFFFFFFFFu},
        {"4294967296", {}, {}},   {"0x100000000", {}, {}},  {"-1", {}, {}},
        {"0x", {}, {}},           {"12a", {}, {}},          {"", {}, {}},
        {" 5", {}, {}},           {"0x1g", {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseRegisterText(QString::fromLatin1(c.text)), c.reg) << c.text;
        EXPECT_EQ(parseValueText(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(Inputs, MacTextsAreSixHexGroups) {
    EXPECT_EQ(parseMacText("02:00:00:00:10:0a"), testMac("02:00:00:00:10:0A"));
    // A group may have one digit, and "-" separates as well as ":".
    EXPECT_EQ(parseMacText("2-0-0-0-10-A"), testMac("02:00:00:00:10:0A"));
    // Covers too few and too many groups, a digit that is not hex, mixed separators, a group of
    // three digits, an empty group and a plain name. The result is nullopt, not an exception, so
    // resolveSwitch can go on to try the text as a name.
    for (const char *bad : {"02:00:00:00:10", "02:00:00:00:10:01:02", "0g:00:00:00:10:01", "02:00-00:00:10:01",
                            "002:00:00:00:10:01", "02::00:00:10:01", "core"})
        EXPECT_EQ(parseMacText(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(Inputs, ASwitchIsNamedByMacOrByItsOneNameInTheSettings) {
    ScopedWorkingDirectory dir;
    const QString path = dir.file("kelv.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "edge" is given twice on purpose, to make a name that cannot be resolved. ResetEvent shares
    // the section with the switches but is no MAC address.
    file.write("[SYSTEM]\nResetEvent=1\n02:00:00:00:10:01=core\n02:00:00:00:10:02=edge\n"
               "02:00:00:00:10:03=edge\n02:00:00:00:10:04=NEW\n");
    // Closed before the snapshot is taken, so that the buffered bytes are in the file when IniFile
    // reads it.
    file.close();
    const IniFile::Snapshot settings = IniFile(path).snapshot();

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(resolveSwitch("core", settings, path), (SwitchTarget{testMac("02:00:00:00:10:01"), "core"}));
    EXPECT_EQ(resolveSwitch("02:00:00:00:10:01", settings, path), (SwitchTarget{testMac("02:00:00:00:10:01"), "core"}));
    EXPECT_EQ(resolveSwitch("02:00:00:00:10:04", settings, path), (SwitchTarget{testMac("02:00:00:00:10:04"), ""}))
        << "NEW means no name";
    // A MAC address needs no entry in the settings; the target then has an empty name.
    EXPECT_EQ(resolveSwitch("0a:0b:0c:0d:0e:0f", settings, path), (SwitchTarget{testMac("0A:0B:0C:0D:0E:0F"), ""}));

    struct Case {
        const char *text;
        QString message;
    };
    // Names are matched with their case, so "Core" does not find "core". "NEW" cannot be used as a
    // name although a line holds it. An ambiguous name lists the addresses that share it, so that
    // one can be picked.
    for (const Case &c : {Case{"Core", "\"Core\" is no MAC address and no switch of " + path + " has that name"},
                          Case{"NEW", "\"NEW\" is no MAC address and no switch of " + path + " has that name"},
                          Case{"edge", "several switches are named \"edge\" (02:00:00:00:10:02, 02:00:00:00:10:03); "
                                       "name one by its MAC address"}}) {
        try {
            resolveSwitch(QString::fromLatin1(c.text), settings, path);
            // Reached only when nothing was thrown; without it, an accepted name would pass
            // unnoticed.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const CommandFailure &failure) {
            EXPECT_EQ(failure.code, ExitBadInput);
            EXPECT_EQ(failure.message, c.message);
        }
    }
}

TEST(Inputs, TheKeyFileHoldsOneKeyAndIsNeverQuoted) {
    ScopedWorkingDirectory dir;
    const QString path = dir.file("key");
    // Returns void because ASSERT leaves a function with a plain return; a failed open therefore
    // ends this lambda, not the test.
    const auto write = [&](const QByteArray &content, QFileDevice::Permissions permissions) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Set on each call, because truncating an existing file keeps the permissions of the write
        // before.
        file.setPermissions(permissions);
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    write("0x4321\n", owner);
    EXPECT_EQ(readKeyFile(path).key, 0x4321);
    EXPECT_EQ(readKeyFile(path).warning, QString());
    // Blanks around the key are trimmed and the second line is ignored. 17185 is 0x4321 in
    // decimal. That others can read the file gives a warning, but the key is still used.
    write("  17185  \nsecond line\n", owner | QFileDevice::ReadOther);
    EXPECT_EQ(readKeyFile(path).key, 17185);
    EXPECT_EQ(readKeyFile(path).warning, "the key file " + path + " can be read by other users (chmod 600 it)");

    // 65536 is one above the range. "0X12" is refused here, although register and value texts do
    // take a capital X.
    for (const QByteArray &bad : {QByteArray("65536"), QByteArray("0x12345"), QByteArray("secret-4711"), QByteArray(""),
                                  QByteArray("0X12"), QByteArray("-5")}) {
        write(bad, owner);
        try {
            readKeyFile(path);
            ADD_FAILURE() << bad.constData() << " was taken";
        } catch (const CommandFailure &failure) {
            EXPECT_EQ(failure.code, ExitBadInput);
            // Comparing the whole message proves that it names the file but does not repeat the
            // refused content.
            EXPECT_EQ(failure.message, "the first line of the key file " + path +
                                           " is no key (0..65535, decimal or "
                                           "0x hex)");
        }
    }
    try {
        // A file that cannot be opened has its own message, apart from one whose content is no
        // key.
        readKeyFile(dir.file("missing"));
        ADD_FAILURE();
    } catch (const CommandFailure &failure) {
        EXPECT_EQ(failure.message, "cannot read the key file " + dir.file("missing"));
    }
}

} // namespace
