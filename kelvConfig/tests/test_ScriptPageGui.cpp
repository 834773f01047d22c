// The script console offscreen on a fake switch, driven through its object
// names: the lock and the unlock code, commands from the command line with
// what the output list shows, script files with their line ends, the file
// dialog and a missing file, and a running script's progress and Stop.
#include "core/base/ProgramState.h"
#include "core/diag/ScriptConsole.h"
#include "core/files/Settings.h"
#include "core/switch/ActiveSwitch.h"
#include "pages/page_ScriptDiag.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WidgetDriver.h"
#include "widgets/EnterEdit.h"
#include "widgets/FileDialog.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shared by the fake network and the active switch, so the page's commands reach the fake added
// under this address.
const MacAddress kSwitch = testMac("02:00:00:00:10:01");

// One switch, active and discovered; the page shown.
struct Fixture {
    // Members are destroyed in reverse order, so this guard outlives the directory, the network,
    // the clock and the recorder declared after it.
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeClock clock{&network};
    MessageBoxRecorder boxes;
    // Register 0x0100 answers a plain "get 0x100"; 0x0502 is the register from which "get phy 1 2"
    // takes its value, so both "get phy 1 2" and "get 0x502" show 0xbeef.
    FakeSwitch &sw = network.add(kSwitch).with(0x0100, 0x1234).with(0x0502, 0xBEEF);
    std::unique_ptr<Cpage_ScriptDiag> page;
    QStringList offeredFiles; // start path of each file dialog
    QStringList filters;
    QString chosenFile;
    FileDialogHandler previousDialog;

    Fixture() {
        activeSwitch().setIdentity(kSwitch, 0x1234);
        activeSwitch().setPortLayout({0, 26});
        // With a count of 0 the page runs no command, so the fixture has to announce its one
        // switch.
        DiscoveredSwitchCount = 1;
        // The handler captures this fixture, so it must not stay installed after the fixture is
        // gone; the destructor puts the previous one back.
        previousDialog = setOpenFileHandler([this](const QString &start, const QString &filter) {
            offeredFiles << start;
            filters << filter;
            return chosenFile;
        });
        page = std::make_unique<Cpage_ScriptDiag>();
        page->show();
    }
    ~Fixture() {
        // The page goes first, while the handler and the fakes it may use still exist.
        page.reset();
        setOpenFileHandler(previousDialog);
    }

    CEnterEdit *commandLine() { return namedChild<CEnterEdit>(page.get(), "commandLine"); }
    QPushButton *button(const char *name) { return namedChild<QPushButton>(page.get(), name); }
    // Types the line and presses Enter; waits for the command to be shown.
    void enter(const QString &line) {
        commandLine()->setText(line);
        QTest::keyClick(commandLine(), Qt::Key_Return);
        page->waitUntilIdle();
    }
    // The code that holds while the settings name no other. It is entered through the same line as
    // the commands.
    void unlock() { enter("gondola"); }
    QStringList output() {
        auto *list = namedChild<QListWidget>(page.get(), "scriptOutput");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    QString writeScript(const QByteArray &content) {
        const QString path = dir.file("script.txt");
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The file is opened without the Text flag, so the line ends under test
        // reach the disk byte for byte.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    void runScript(const QString &path) {
        // Set before the click, because the dialog handler hands it out while the click is being
        // handled.
        chosenFile = path;
        clickNamed(page.get(), "runScript");
        page->waitUntilIdle();
    }
};

TEST(ScriptPage, LockedUntilTheExactCodeIsEnteredThenUnlockedForTheRun) {
    Fixture f;
    EXPECT_EQ(f.page->caption(), "Script");
    EXPECT_EQ(f.commandLine()->accessibleName(), "Command");
    // A command, the code with a trailing space and the code in another case: the comparison
    // neither trims nor ignores case, and a locked page doesn't run what is typed.
    for (const QString &wrong : {"get 0x100", "gondola ", "Gondola"}) {
        f.enter(wrong);
        EXPECT_FALSE(f.button("runCommand")->isEnabled());
        EXPECT_FALSE(f.button("runScript")->isEnabled());
        EXPECT_EQ(f.commandLine()->text(), wrong) << "a wrong code changes nothing";
    }
    EXPECT_TRUE(f.output().isEmpty());
    EXPECT_TRUE(f.network.log().isEmpty());
    EXPECT_TRUE(f.boxes.shown().isEmpty());

    f.unlock();
    EXPECT_TRUE(f.button("runCommand")->isEnabled());
    EXPECT_TRUE(f.button("runScript")->isEnabled());
    EXPECT_TRUE(f.commandLine()->text().isEmpty());
    EXPECT_TRUE(f.output().isEmpty()) << "the code itself is not run";
    EXPECT_TRUE(f.network.log().isEmpty());

    // The program stays unlocked: another page starts unlocked.
    Cpage_ScriptDiag again;
    EXPECT_TRUE(again.findChild<QPushButton *>("runCommand")->isEnabled());
}

TEST(ScriptPage, TheUnlockCodeComesFromTheSettings) {
    Fixture f;
    // Written after the fixture has built the page, so the code can't be one that the page read
    // once when it was constructed. The settings' code replaces the default instead of adding to
    // it.
    settingsFile().writeString(Ini::Application, "scriptUnlockCode", "Open Sesame");
    f.enter("gondola");
    EXPECT_FALSE(f.button("runCommand")->isEnabled());
    f.enter("Open Sesame");
    EXPECT_TRUE(f.button("runCommand")->isEnabled());
}

TEST(ScriptPage, CommandLinesShowTheirResultOrError) {
    struct Case {
        QString line;
        std::function<void(FakeSwitch &)> setUp;
        QString shown; // what the list shows for it
    };
    const auto none = [](FakeSwitch &) {};
    // The cases run in order on one switch and one list. The surplus 7 in "set 0x30b 5 7" is
    // ignored, while a missing value or an unknown word gives "error".
    const Case cases[] = {
        {"get 0x100", none, "get address: 0x100 value: 0x1234 "},
        {"set 0x30b 5 7", none, "set address: 0x30b value: 0x5 "},
        {"get 0x30b", [](FakeSwitch &sw) { sw.failOn(RegisterOp::Read, 0x030B); }, "error"},
        {"set 0x30b", none, "error"},
        {"bogus", none, "error"},
        // A failed PHY read keeps code 0: its text is shown.
        {"get phy 1 2", [](FakeSwitch &sw) { sw.failOn(RegisterOp::Read, 0x0502); }, "get address: 0x1 0x2 error "},
        {"get phy 1 2", none, "get address: 0x1 0x2 value: 0xbeef "},
        {"", none, ""},
    };
    Fixture f;
    f.unlock();
    // Grows with each case and is compared with the whole list, so every line must add exactly one
    // row at the end; the empty line adds an empty row.
    QStringList shown;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A failure prepared here is used up by its own line: "get phy 1 2" fails in one case and
        // reads 0xbeef in the next.
        c.setUp(f.sw);
        f.enter(c.line);
        shown << c.shown;
        EXPECT_EQ(f.output(), shown);
        EXPECT_EQ(f.commandLine()->text(), c.line) << "the command line keeps its text";
    }
    // The list holds the result text whole, its line feed included.
    auto *list = namedChild<QListWidget>(f.page.get(), "scriptOutput");
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), "get address: 0x100 value: 0x1234 \n");
    // Leaves only what the button causes in the log: one click has to give exactly one read, as
    // Enter does.
    f.network.clearLog();
    f.commandLine()->setText("get 0x100");
    clickNamed(f.page.get(), "runCommand");
    f.page->waitUntilIdle();
    EXPECT_EQ(f.network.log(), QStringList{"read 0x0100 -> 0x1234"});
    EXPECT_TRUE(f.boxes.shown().isEmpty());

    DiscoveredSwitchCount = 0; // no switch: nothing runs
    f.network.clearLog();
    f.enter("get 0x100");
    EXPECT_TRUE(f.network.log().isEmpty());
    // The one row beyond the eight cases comes from the button click above; the command entered
    // without a switch adds none.
    EXPECT_EQ(f.output().size(), shown.size() + 1);
}

// After a command ran its text is selected, so typing the next one replaces
// it; Up and Down walk the commands run (never the unlock code) and Down
// past the newest gives back what was being typed.
TEST(ScriptPage, ARunCommandIsSelectedAndUpAndDownWalkTheCommandsRun) {
    Fixture f;
    f.unlock();
    CEnterEdit *line = f.commandLine();
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), "") << "the unlock code is no command";

    // Typed key by key, unlike the setText in enter(), because only real typing shows whether the
    // selected text is replaced.
    QTest::keyClicks(line, "get 0x100");
    QTest::keyClick(line, Qt::Key_Return);
    f.page->waitUntilIdle();
    EXPECT_EQ(line->text(), "get 0x100");
    EXPECT_EQ(line->selectedText(), "get 0x100");
    QTest::keyClicks(line, "get 0x502");
    EXPECT_EQ(line->text(), "get 0x502") << "typing replaces the command that ran";
    // Run by the button this time; the first Up below finds it, so the history takes commands from
    // the button as well as from Enter.
    clickNamed(f.page.get(), "runCommand");
    f.page->waitUntilIdle();
    EXPECT_EQ(line->selectedText(), "get 0x502");
    EXPECT_EQ(f.output(), QStringList({"get address: 0x100 value: 0x1234 ", "get address: 0x502 value: 0xbeef "}));

    // Typed but not run: it is no history entry, yet it must come back when Down passes the newest
    // command.
    QTest::keyClicks(line, "set 0x30b");
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(line, k);
        return line->text();
    };
    EXPECT_EQ(key(Qt::Key_Up), "get 0x502");
    EXPECT_EQ(key(Qt::Key_Up), "get 0x100");
    EXPECT_EQ(key(Qt::Key_Up), "get 0x100"); // the oldest
    EXPECT_EQ(key(Qt::Key_Down), "get 0x502");
    EXPECT_EQ(key(Qt::Key_Down), "set 0x30b"); // the line being typed
    EXPECT_EQ(key(Qt::Key_Down), "set 0x30b");

    // From the line being typed, one Up reaches the newest command, "get 0x502", which Enter then
    // runs.
    key(Qt::Key_Up);
    f.network.clearLog();
    QTest::keyClick(line, Qt::Key_Return); // a command from the history runs like one typed
    f.page->waitUntilIdle();
    EXPECT_EQ(f.network.log(), QStringList{"read 0x0502 -> 0xBEEF"});
    EXPECT_EQ(line->selectedText(), "get 0x502");
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(ScriptPage, ScriptFilesRunEveryLineEndedByACarriageReturn) {
    struct Case {
        const char *name;
        QByteArray content;
        QStringList shown;
    };
    // Only a carriage return ends a line. In the first case "get 0x6" has none and is not run, so
    // four of five lines show; with line feeds alone nothing runs. A bad command or a failed read
    // doesn't end the script, and each is worded more fully than the command line's "error".
    const Case cases[] = {
        {"CR LF, the last line without one",
         "get 0x100\r\nbogus\r\nget 0x30b\r\nset phy 1 2 3\r\nget 0x6",
         {"get address: 0x100 value: 0x1234 ", "bad command", "get address: 0x30b error",
          "set phy address: 0x1 0x2 value: 0x3 "}},
        {"CR only",
         "get 0x100\rset 0x30b 0x1f\r",
         {"get address: 0x100 value: 0x1234 ", "set address: 0x30b value: 0x1f "}},
        {"LF only", "get 0x100\nset 0x30b 0x1f\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sw.failOn(RegisterOp::Read, 0x030B, 0);
        f.unlock();
        const QString path = f.writeScript(c.content);
        f.runScript(path);
        EXPECT_EQ(f.output(), c.shown);
        EXPECT_EQ(f.filters, QStringList{"ALL(*)"});
        EXPECT_TRUE(f.boxes.shown().isEmpty());
        EXPECT_TRUE(f.button("runScript")->isEnabled());
        // The count includes lines that failed but not an unended last one: 4, 2 and 0 for the
        // three cases.
        EXPECT_EQ(namedChild<QLabel>(f.page.get(), "scriptProgress")->text(),
                  QString("Script done: %1 lines").arg(c.shown.size()));
    }
}

TEST(ScriptPage, TheFileDialogOffersTheLastFileAndAMissingFileIsTold) {
    Fixture f;
    f.unlock();
    f.runScript(QString()); // cancelled
    const QString missing = f.dir.file("missing.txt");
    f.runScript(missing);
    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_EQ(f.boxes.shown()[0].text, "file " + missing + " not exist!!");
    EXPECT_EQ(f.boxes.shown()[0].caption, "warning");
    EXPECT_EQ(f.boxes.shown()[0].icon, QMessageBox::Warning);
    const QString script = f.writeScript("get 0x100\r");
    f.runScript(script);
    f.runScript(QString());
    // Each dialog starts from the last file chosen. The cancelled first run leaves the start empty
    // for the second, the missing file is remembered although it couldn't run, and the script is
    // offered to the fourth.
    EXPECT_EQ(f.offeredFiles, (QStringList{"", "", missing, script}));
    EXPECT_EQ(f.output(), QStringList{"get address: 0x100 value: 0x1234 "});
    // The cancelled runs and the missing file cause no register access; the single read is the
    // script's.
    EXPECT_EQ(f.network.log(), QStringList{"read 0x0100 -> 0x1234"});
}

TEST(ScriptPage, ARunningScriptShowsProgressAndStopsAfterTheCurrentLine) {
    Fixture f;
    f.unlock();
    const QString path = f.writeScript("get 0x100\rset phy 1 2 3\rget phy 1 2\rget 0x100\r");
    QStringList during;
    bool stopped = false;
    // While the PHY write of line 2 waits, the user looks and presses Stop.
    f.clock.onWait = [&](Clock::Duration) {
        if (stopped)
            return;
        // Set before the UI work, so any further wait returns at once and Stop is pressed only
        // once.
        stopped = true;
        // Widgets may be used only on the UI thread, whichever thread the wait is made on.
        runOnUiThread([&] {
            during << namedChild<QLabel>(f.page.get(), "scriptProgress")->text();
            during << f.output();
            EXPECT_TRUE(f.page->isScriptRunning());
            EXPECT_FALSE(f.button("runCommand")->isEnabled());
            EXPECT_FALSE(f.button("runScript")->isEnabled());
            EXPECT_TRUE(f.button("stopScript")->isEnabled());
            clickNamed(f.page.get(), "stopScript");
        });
    };
    f.runScript(path);
    EXPECT_EQ(during, (QStringList{"Running script.txt: line 1 of 4", "get address: 0x100 value: 0x1234 "}));
    EXPECT_EQ(f.output(), (QStringList{"get address: 0x100 value: 0x1234 ", "set phy address: 0x1 0x2 value: 0x3 "}));
    EXPECT_EQ(f.network.log(), (QStringList{"read 0x0100 -> 0x1234", "read 0x0500 -> 0x0000", "write 0x0501 = 0x0003",
                                            "wait 1000 ms", "write 0x0500 = 0x4022"}));
    EXPECT_FALSE(f.page->isScriptRunning());
    EXPECT_TRUE(f.button("runScript")->isEnabled());
    EXPECT_EQ(namedChild<QLabel>(f.page.get(), "scriptProgress")->text(), "Script stopped after 2 of 4 lines");
}

} // namespace
