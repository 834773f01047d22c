// The script console's core on a fake switch: the interpreter as one table
// of command lines with their result codes, texts and register logs (PHY
// steps and waits included), how numbers are read, how script files split
// into lines, a script run with its outputs and its stop, the unlock, and
// the command line's history.
#include "core/diag/CommandHistory.h"
#include "core/diag/ScriptConsole.h"
#include "core/diag/ScriptFile.h"
#include "core/diag/ScriptInterpreter.h"
#include "core/diag/ScriptRun.h"
#include "core/files/Settings.h"
#include "support/FakeSwitch.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Follows a small command language for register and PHY access from its text to the operations it
// causes on a fake switch. Command lines go to the interpreter singly or through runScript, and a
// fake clock writes its waits into the same log as the register traffic, so the order of both is
// checked together. The unlock state and the command history are tested without a switch, while
// the file and settings tests work in a scoped directory.
const MacAddress kSwitch = testMac("02:00:00:00:10:01");

// Members are declared in dependency order: the clock needs the network to log its waits, and the
// interpreter needs registers and clock. Register 0x0502 holds more than 16 bits, so a PHY read
// has to cut 0x12345 to 0x2345.
struct Fixture {
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kSwitch)
                         .with(0x0100, 0x1234)
                         .with(0x030B, 0x0005)
                         .with(0x0500, 0xFFFF) // every bit set: shows which ones a PHY access keeps
                         .with(0x0502, 0x12345);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kSwitch, 0x1234});
    ScriptInterpreter interpreter{*registers, clock};
};

TEST(ScriptInterpreter, EveryCommandWithItsResultAndItsRegisterTraffic) {
    struct Case {
        QByteArray line;
        std::function<void(FakeSwitch &)> setUp;
        // Code 0 also covers blank lines and failed PHY accesses, -1 is a failed plain access and
        // -2 a line refused without register traffic. The text is compared down to its trailing
        // space and newline.
        ScriptResult result;
        QStringList log;
    };
    const auto none = [](FakeSwitch &) {};
    // The returned lambda copies op and reg, because they no longer exist when a case's setUp
    // runs.
    const auto failing = [](RegisterOp op, int reg) { return [=](FakeSwitch &sw) { sw.failOn(op, reg); }; };
    // The command word has bit 14 clear for a read, the PHY in bits 5-9 and the register in bits
    // 0-4. PHY 1, register 2 gives 1 << 5 | 2 = 0x22, and with the upper bits kept from 0xFFFF
    // that is 0xBC22. The result is fetched after the wait.
    const QStringList phyRead12{"read 0x0500 -> 0xFFFF", "write 0x0500 = 0xBC22", "wait 1000 ms",
                                "read 0x0502 -> 0x12345"};
    // A PHY write sends the data to 0x0501, waits, and then writes the command, with bit 14 set:
    // 0xFC22 for PHY 1, register 2. Its data is cut to 16 bits, so 0x1BEEF goes out and is
    // reported as 0xBEEF, unlike in a plain set. The length limit counts trailing blanks: "get
    // 0x100" has 9 characters, so 1014 spaces make the longest accepted line of 1023.
    const Case cases[] = {
        {"", none, {0, ""}, {}},
        {" \t\n ", none, {0, ""}, {}},
        {"get", none, {0, ""}, {}},
        {"get 0x0100", none, {0, "get address: 0x100 value: 0x1234 \n"}, {"read 0x0100 -> 0x1234"}},
        {"get 256", none, {0, "get address: 0x100 value: 0x1234 \n"}, {"read 0x0100 -> 0x1234"}},
        {"\tget\t0x100\n", none, {0, "get address: 0x100 value: 0x1234 \n"}, {"read 0x0100 -> 0x1234"}},
        {"get 0x100 junk 7", none, {0, "get address: 0x100 value: 0x1234 \n"}, {"read 0x0100 -> 0x1234"}},
        // Only "0x" is hexadecimal: "0X100" reads as decimal 0.
        {"get 0X100", none, {0, "get address: 0x0 value: 0x0 \n"}, {"read 0x0000 -> 0x0000"}},
        {"get 0x30b", failing(RegisterOp::Read, 0x030B), {-1, "get address: 0x30b error"}, {"read 0x030B failed"}},
        {"set 0x30b", none, {-2, ""}, {}},
        {"set", none, {-2, ""}, {}},
        {"set 0x30b 5 7", none, {0, "set address: 0x30b value: 0x5 \n"}, {"write 0x030B = 0x0005"}},
        {"set 779 0x1F", none, {0, "set address: 0x30b value: 0x1f \n"}, {"write 0x030B = 0x001F"}},
        {"set 0x30b 0x1f",
         failing(RegisterOp::Write, 0x030B),
         {-1, "set address: 0x30b value: 0x1f error\n"},
         {"write 0x030B = 0x001F failed"}},
        // Addresses and values go out as read, unmasked.
        {"set 0x30b -1", none, {0, "set address: 0x30b value: 0xffffffff \n"}, {"write 0x030B = 0xFFFFFFFF"}},
        {"get 0x10100", none, {0, "get address: 0x10100 value: 0x0 \n"}, {"read 0x10100 -> 0x0000"}},
        {"get phy 1 2", none, {0, "get address: 0x1 0x2 value: 0x2345 \n"}, phyRead12},
        {"get phy 1 2 99", none, {0, "get address: 0x1 0x2 value: 0x2345 \n"}, phyRead12},
        // PHY 33 keeps bits 0-4 (1), register 40 keeps bits 0-4 (8).
        {"get phy 33 40",
         none,
         {0, "get address: 0x21 0x28 value: 0x2345 \n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0500 = 0xBC28", "wait 1000 ms", "read 0x0502 -> 0x12345"}},
        {"get phy 1", none, {-2, ""}, {}},
        {"get phy", none, {-2, ""}, {}},
        // A failed PHY access is told in the text; the code stays 0.
        {"get phy 1 2",
         failing(RegisterOp::Read, 0x0502),
         {0, "get address: 0x1 0x2 error \n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0500 = 0xBC22", "wait 1000 ms", "read 0x0502 failed"}},
        {"get phy 1 2",
         failing(RegisterOp::Write, 0x0500),
         {0, "get address: 0x1 0x2 error \n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0500 = 0xBC22 failed"}},
        {"set phy 1 2 0x1BEEF",
         none,
         {0, "set phy address: 0x1 0x2 value: 0x1beef \n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0501 = 0xBEEF", "wait 1000 ms", "write 0x0500 = 0xFC22"}},
        {"set phy 31 31 7",
         none,
         {0, "set phy address: 0x1f 0x1f value: 0x7 \n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0501 = 0x0007", "wait 1000 ms", "write 0x0500 = 0xFFFF"}},
        {"set phy 1 2 3",
         failing(RegisterOp::Read, 0x0500),
         {0, "set phy address: 0x1 0x2 value: 0x3 error\n"},
         {"read 0x0500 failed"}},
        {"set phy 1 2 3",
         failing(RegisterOp::Write, 0x0501),
         {0, "set phy address: 0x1 0x2 value: 0x3 error\n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0501 = 0x0003 failed"}},
        {"set phy 1 2 3",
         failing(RegisterOp::Write, 0x0500),
         {0, "set phy address: 0x1 0x2 value: 0x3 error\n"},
         {"read 0x0500 -> 0xFFFF", "write 0x0501 = 0x0003", "wait 1000 ms", "write 0x0500 = 0xFC22 failed"}},
        {"set phy 1 2", none, {-2, ""}, {}},
        {"set phy", none, {-2, ""}, {}},
        {"Get 0x100", none, {-2, ""}, {}},
        {"GET 0x100", none, {-2, ""}, {}},
        {"reboot now", none, {-2, ""}, {}},
        // Longest line run; one character more is refused before anything is sent.
        {"get 0x100" + QByteArray(1023 - 9, ' '),
         none,
         {0, "get address: 0x100 value: 0x1234 \n"},
         {"read 0x0100 -> 0x1234"}},
        {"get 0x100" + QByteArray(1024 - 9, ' '), none, {-2, ""}, {}},
        {"set 0x30b 0x1f" + QByteArray(2000, ' '), none, {-2, ""}, {}},
    };
    for (const Case &c : cases) {
        // Shows at most 40 characters, since the length cases run to a thousand and more.
        SCOPED_TRACE(c.line.left(40).toStdString() + (c.line.size() > 40 ? "..." : ""));
        // A new fixture for each case keeps armed failures, written registers and log lines from
        // reaching the next one.
        Fixture f;
        c.setUp(f.sw);
        EXPECT_EQ(f.interpreter.run(c.line), c.result);
        EXPECT_EQ(f.network.log(), c.log);
    }
}

TEST(ScriptInterpreter, NumbersReadLikeTheCLibraryWithA32BitLong) {
    // The prefix alone picks the base: "031" is decimal 31, and "-0x10" is read as decimal and
    // stops at the x, giving 0. Values out of range stop at the 32-bit limits. The lowest one is
    // written as -2147483647L - 1 because 2147483648 does not fit a 32-bit long.
    const std::pair<const char *, long> cases[] = {
        {"0x1f", 31},
        {"0x1F", 31},
        {"0X1f", 0},
        {"31", 31},
        {"031", 31},
        {"12abc", 12},
        {"0xfg", 15},
        {"0x", 0},
        {"0xg", 0},
        {"x1", 0},
        {"", 0},
        {"-5", -5},
        {"+7", 7},
        {"-0x10", 0},
        {"0x-5", 0},
        {"0x7FFFFFFF", 0x7FFFFFFF},
        {"0x80000000", 0x7FFFFFFF},
        {"0xFFFFFFFFFF", 0x7FFFFFFF},
        {"2147483648", 0x7FFFFFFF},
        {"-2147483648", -2147483647L - 1},
        {"-9999999999", -2147483647L - 1},
    };
    for (const auto &[word, value] : cases)
        EXPECT_EQ(scriptNumber(QByteArrayView(word)), value) << word;
}

TEST(ScriptFile, LinesEndAtCarriageReturns) {
    // Line feeds and 0x1A are skipped, so "\r\r\n" gives two empty lines and no third, and text
    // after the last carriage return is lost. The last case passes the sizes 7 and 6, because a
    // plain literal would end at the zero byte.
    const std::pair<QByteArray, QList<QByteArray>> cases[] = {
        {"get 0x6\rset 0x30b 0x1f\rget phy 1 0\r", {"get 0x6", "set 0x30b 0x1f", "get phy 1 0"}},
        {"get 0x6\r\nset 0x30b 0x1f\r\n", {"get 0x6", "set 0x30b 0x1f"}},
        {"get 0x6\nset 0x30b 0x1f\n", {}},                        // LF only: no line ends at all
        {"get 0x6\rget 0x7", {"get 0x6"}},                        // the last line lacks its CR
        {"get 0x6\r\x1a", {"get 0x6"}},                           // the old end-of-file mark
        {"ge\x1at 0x6\r\n\n\nget 0x7\r", {"get 0x6", "get 0x7"}}, // skipped wherever they are
        {"\r\r\n", {"", ""}},
        {"", {}},
        {QByteArray("get\x00 1\r", 7), {QByteArray("get\x00 1", 6)}},
    };
    for (const auto &[content, lines] : cases)
        EXPECT_EQ(scriptLines(content), lines) << content.toStdString();
}

TEST(ScriptFile, ReadsAFileAndNothingElse) {
    ScopedWorkingDirectory dir;
    const QString path = dir.file("script.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("get 0x6\r\nget 0x7");
    // Closing flushes the text to disk before it is read back. Its second line has no carriage
    // return, so one line is expected.
    file.close();
    EXPECT_EQ(readScriptFile(path), (QList<QByteArray>{"get 0x6"}));
    // An unreadable path gives nullopt, which a caller can tell from the empty list of a readable
    // file without complete lines.
    EXPECT_EQ(readScriptFile(dir.file("missing.txt")), std::nullopt);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(readScriptFile(dir.file("folder")), std::nullopt);
}

TEST(ScriptRun, EachLineGivesItsOutputInOrder) {
    Fixture f;
    // Makes the third line fail, to show that neither a register error nor an unknown command ends
    // the run.
    f.sw.failOn(RegisterOp::Read, 0x030B);
    QList<ScriptLineDone> done;
    const ScriptRunEnd end = runScript(
        f.interpreter, f.clock, {"get 0x100", "bogus", "get 0x30b", "", "set phy 1 2 3"},
        [&](const ScriptLineDone &line) { done.append(line); }, [] { return false; });
    EXPECT_EQ(end, ScriptRunEnd::Finished);
    QStringList outputs;
    for (const ScriptLineDone &line : done) {
        // outputs grows after this check, so its size is the number of lines done before: the
        // index counts from 0 without gaps.
        EXPECT_EQ(line.index, outputs.size());
        EXPECT_EQ(line.lineCount, 5);
        outputs << line.output;
    }
    EXPECT_EQ(outputs, (QStringList{"get address: 0x100 value: 0x1234 \n", "bad command\n", "get address: 0x30b error",
                                    "", "set phy address: 0x1 0x2 value: 0x3 \n"}));
    EXPECT_EQ(f.clock.yields(), 5) << "the UI gets its turn after every line";
}

TEST(ScriptRun, AStopEndsTheRunAfterTheCurrentLine) {
    Fixture f;
    bool stop = false;
    // The plain get has no wait, so the stop is first requested inside the second line. The run
    // acts on it between lines, which lets the PHY write still send its final command.
    f.clock.onWait = [&](Clock::Duration) { stop = true; }; // asked while the PHY write waits
    QStringList outputs;
    const ScriptRunEnd end = runScript(
        f.interpreter, f.clock, {"get 0x100", "set phy 1 2 3", "get 0x30b"},
        [&](const ScriptLineDone &line) { outputs << line.output; }, [&] { return stop; });
    EXPECT_EQ(end, ScriptRunEnd::Stopped);
    EXPECT_EQ(outputs, (QStringList{"get address: 0x100 value: 0x1234 \n", "set phy address: 0x1 0x2 value: 0x3 \n"}));
    EXPECT_EQ(f.network.log(), (QStringList{"read 0x0100 -> 0x1234", "read 0x0500 -> 0xFFFF", "write 0x0501 = 0x0003",
                                            "wait 1000 ms", "write 0x0500 = 0xFC22"}))
        << "the PHY write is finished, the next line not started";
}

TEST(ScriptRun, CommandLineAndFileShowResultsDifferently) {
    struct Case {
        ScriptResult result;
        QString commandLine;
        QString file;
    };
    // The command line turns a nonzero code into "error" and drops the text. The file output shows
    // the text and has "bad command" for -2, which comes without one. A failed PHY access has code
    // 0, so both show its text.
    const Case cases[] = {
        {{0, "get address: 0x6 value: 0x2 \n"}, "get address: 0x6 value: 0x2 \n", "get address: 0x6 value: 0x2 \n"},
        {{-1, "get address: 0x30b error"}, "error", "get address: 0x30b error"},
        {{-2, ""}, "error", "bad command\n"},
        {{0, "get address: 0x1 0x2 error \n"}, "get address: 0x1 0x2 error \n", "get address: 0x1 0x2 error \n"},
        {{0, ""}, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(commandLineOutput(c.result), c.commandLine);
        EXPECT_EQ(scriptFileOutput(c.result), c.file);
    }
}

TEST(ScriptConsoleState, OnlyTheExactCodeUnlocksAndTheConsoleStaysUnlocked) {
    ScriptConsoleState console;
    for (const QString &wrong : {"gondola ", " gondola", "Gondola", "gondol", "gondolas", ""}) {
        EXPECT_FALSE(console.tryUnlock(wrong, "gondola")) << wrong.toStdString();
        EXPECT_FALSE(console.isUnlocked());
    }
    EXPECT_TRUE(console.tryUnlock("gondola", "gondola"));
    EXPECT_TRUE(console.isUnlocked());
    // The return value tells about this try, not the state: a wrong code gives false but does not
    // lock an unlocked console.
    EXPECT_FALSE(console.tryUnlock("something else", "gondola"));
    EXPECT_TRUE(console.isUnlocked());

    // The path is cut to 260 characters, and reset clears it together with the unlock.
    console.setLastScriptFile(QString(300, 'a'));
    EXPECT_EQ(console.lastScriptFile().size(), 260);
    console.reset();
    EXPECT_FALSE(console.isUnlocked());
    EXPECT_TRUE(console.lastScriptFile().isEmpty());
}

TEST(ScriptConsoleState, TheUnlockCodeComesFromTheSettingsAtEachTry) {
    ScopedWorkingDirectory dir;
    // With nothing written yet the built-in default applies. Later calls see the newest value, so
    // a changed setting counts at the next try.
    EXPECT_EQ(scriptUnlockCode(), "gondola");
    settingsFile().writeString("APPLICATION", "scriptUnlockCode", "Open Sesame");
    EXPECT_EQ(scriptUnlockCode(), "Open Sesame");
    settingsFile().writeString("APPLICATION", "scriptUnlockCode", "");
    EXPECT_EQ(scriptUnlockCode(), "") << "an empty value is a value";
}

// A walk through the history: each step is Up ('^') or Down ('v') with the
// line shown afterwards ("-" when the key changes nothing).
TEST(CommandHistory, UpAndDownWalkTheCommandsAndComeBackToTheTypedLine) {
    struct Case {
        const char *name;
        QStringList run;
        QString typed; // on the command line when the walk begins
        QString keys;
        QStringList shown;
    };
    const Case cases[] = {
        {"up to the oldest, where it stays", {"get 0x6", "get 0x100"}, "", "^^^", {"get 0x100", "get 0x6", "-"}},
        {"down past the newest gives the typed line back",
         {"get 0x6", "get 0x100"},
         "set 0x30b",
         "^^vv",
         {"get 0x100", "get 0x6", "get 0x100", "set 0x30b"}},
        {"down without a walk, up without commands", {}, "x", "v^", {"-", "-"}},
        {"a repeat is kept once, blank lines never",
         {"get 0x6", "get 0x6", "  ", "", "get 0x6"},
         "",
         "^^",
         {"get 0x6", "-"}},
        {"the same command apart is kept twice",
         {"get 0x6", "get 0x100", "get 0x6"},
         "",
         "^^^",
         {"get 0x6", "get 0x100", "get 0x6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandHistory history;
        for (const QString &command : c.run)
            history.add(command);
        QString line = c.typed;
        QStringList shown;
        for (QChar key : c.keys) {
            // older gets the line now shown, so it can keep what was typed when the walk starts;
            // newer gives that back after the newest command. "^^vv" over two commands shows
            // newest, oldest, newest, typed line.
            const std::optional<QString> next = key == u'^' ? history.older(line) : history.newer();
            shown << next.value_or(QStringLiteral("-"));
            // No value means the key did nothing, so the line stays as it is.
            line = next.value_or(line);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CommandHistory, ARunEndsTheWalkAndTheOldestGoPastTheLimit) {
    CommandHistory history;
    history.add("get 0x6");
    history.add("get 0x100");
    EXPECT_EQ(history.older(""), "get 0x100");
    EXPECT_EQ(history.older("get 0x100"), "get 0x6");
    history.add("get 0x6"); // run from the walk: the next Up starts at the newest again
    // The list is now get 0x6, get 0x100, get 0x6, so two steps up give the new last entry and
    // then get 0x100. Without the restart the walk would still stand at the oldest.
    EXPECT_EQ(history.older("get 0x6"), "get 0x6");
    EXPECT_EQ(history.older("get 0x6"), "get 0x100");

    // Adds five more than the limit, which pushes out the three commands above and then get 0 to
    // get 4.
    for (int i = 0; i < CommandHistory::MaxCommands + 5; ++i)
        history.add(QStringLiteral("get %1").arg(i));
    const QStringList kept = history.commands();
    // Ends the test on a wrong size, since first() and last() need a list that isn't empty.
    ASSERT_EQ(kept.size(), CommandHistory::MaxCommands);
    EXPECT_EQ(kept.first(), "get 5");
    EXPECT_EQ(kept.last(), QStringLiteral("get %1").arg(CommandHistory::MaxCommands + 4));
}

} // namespace
