// The main window without a network: start-up with no settings file, the
// page tree, menus, About box, closing, nested activation and the
// configuration-file commands through fake page sections.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/RegisterSeam.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "widgets/FileDialog.h"
#include "core/base/ProgramState.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "core/files/Settings.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "dialogs/selectAdapter.h"
#include "dialogs/AboutDlg.h"
#include "mainwindow/tabulaDlg.h"
#include "widgets/ProgramPictures.h"
#include "dialogs/SetSwitchDlg.h"
#include "pages/propStatus_Overview1.h"
#include "widgets/StatusBar.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWindow>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Opens the main window's initialisation, answering the adapter dialog with
// Esc: unit tests never open an adapter of the machine.
QStringList innerCaptions(CPropertyPageWithPropertySheet *container) {
    QStringList captions;
    for (int i = 0; i < container->innerSheet()->count(); ++i)
        captions << container->innerSheet()->tabText(i);
    return captions;
}

// Lists the items in menu order so a whole menu can be compared at once. A separator is an action
// without text and shows up as an empty string, and an item that cannot be chosen gets "
// (disabled)" after its text.
QStringList menuTexts(QMenu *menu) {
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
    return texts;
}

// A page without controls that counts how often it is initialised and activated. The valid
// argument fixes the answer of updateData() for both directions, so a test can make a transfer
// fail without having to type bad input.
class CountingPage : public PropertyPage {
public:
    explicit CountingPage(const QString &caption, bool valid = true) : PropertyPage(caption), valid_(valid) {}
    int inits = 0, activations = 0;
    bool updateData(Direction) override { return valid_; }

protected:
    void onInitPage() override { ++inits; }
    void onSetActive() override { ++activations; }

private:
    bool valid_;
};

// A configuration section that leaves the registers alone and writes one line per call to a log
// shared by its siblings, so the order of calls across sections can be compared. The log is not
// owned and must outlive the section.
class FakeSection : public ConfigFileSection {
public:
    FakeSection(QString name, QStringList *log) : name_(std::move(name)), log_(log) {}
    QString name() const override { return name_; }
    RegisterStatus save(SwitchRegisters &, const IniFile &file, Clock &) const override {
        *log_ << "save " + name_;
        // The value is the same at each save, which lets a test save twice and expect identical
        // file contents.
        file.writeString(name_, "reg", "0x1f");
        return registerDone();
    }
    // The line holds the value read from the file and the target switch, for example "load Port
    // Config 0x7 into 0A:1B:2C:3D:4E:5F". A file without the key gives "absent" in place of the
    // value. The line is written before the failure below, so a failing load is logged too.
    RegisterStatus load(SwitchRegisters &to, const IniFile &file, Clock &) const override {
        *log_ << "load " + name_ + " " + file.readString(name_, "reg", "absent") + " into " + to.mac().text();
        if (failsLoad)
            return RegisterError{RegisterOp::Write, 0x0608, 0x7, to.mac()};
        return registerDone();
    }
    bool failsLoad = false;

private:
    QString name_;
    QStringList *log_;
};

// The result of fromText() is dereferenced unchecked, so both texts must be well-formed addresses.
// In most tests below kActive is the active switch and kOther the second one on the network; the
// matching file names use underscores, as in 0A_1B_2C_3D_4E_5F.kcf.
const MacAddress kActive = *MacAddress::fromText("0A:1B:2C:3D:4E:5F");
const MacAddress kOther = *MacAddress::fromText("02:00:00:00:10:02");

} // namespace

// Qt Test runs the private slots as separate tests in the order declared here, and a slot ending
// in _data supplies the rows of its namesake. The tests create their own windows, so what they
// could hand on to each other is program-wide state: the active switch, the registered sections
// and the installed dialog handlers.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test and each data row. The active switch is program-wide,
    // so without this reset an identity set by one test would still be there in the next.
    void init() { activeSwitch().reset(defaultAuthKey()); }
    void startsWithDefaultsAndTheWholePageTree();
    void editMacPageAndTitleFromSettings();
    void menusAsWritten();
    void adapterDialogOpensTheChosenNamesLibraryIndex();
    void adapterFailureIsReportedWithItsReason_data();
    void adapterFailureIsReportedWithItsReason();
    void mainWindowStartsOnTheChosenAdapterOrWithout();
    void logoFromWorkingDirectoryOrBuiltIn();
    void everyWayOfQuittingAsksFirst_data();
    void everyWayOfQuittingAsksFirst();
    void enterInAPageInputIsNoRequestToQuit();
    void isAnOrdinaryTopLevelWindowWithinTheScreen();
    void shortcutsOfTheSystemMenuAndF5();
    void statusBarTellsWhereTheConfigurationWasSaved();
    void loadConfigurationPreselectsTheSwitchTheFileIsNamedAfter();
    void inputsAreNamedByTheirLabels();
    void closeBoxAsksAndCancelKeepsRunning();
    void outerTabChosenAgainReactivatesInnerPage();
    void validationFailureStopsTransfer();
    void saveConfigurationCallsSectionsInOrder();
    void loadConfigurationIntoActiveSwitchRefreshes();
    void loadConfigurationIntoAnotherSwitchDoesNotRefresh();
    void loadConfigurationStopsOnMissingFileOrCancel();
    void loadConfigurationOfAnotherPortLayoutAsksFirst();
    void aReloadOfAResetSwitchWhileTheUserChoosesATargetWritesOnlyItsOwnSwitch();
};

void MainWindowTest::startsWithDefaultsAndTheWholePageTree() {
    // Declared before the window and therefore destroyed after it, so the directory lasts as long
    // as anything that works in it.
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    QString adapterCaption;
    initWithoutAdapter(window, &adapterCaption);
    QCOMPARE(adapterCaption, QStringLiteral("Select an adapter"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Harbinet"));

    QStringList outer;
    for (int i = 0; i < window.outerSheet()->count(); ++i)
        outer << window.outerSheet()->tabText(i);
    QCOMPARE(outer, QStringList({"Status", "Configuration", "Security", "Diagnostics"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Status)),
             QStringList({"Overview", "Topology Map", "Port Status", "MIB Counter"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Configuration)),
             QStringList({"Port Configuration", "Global Configuration", "QoS Configuration", "Vlan Configuration",
                          "Vlan Control", "Device Features"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Security)), QStringList({"Device Security"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Diagnostics)),
             QStringList({"Fault Information", "Device Reset", "Script"}));
    QCOMPARE(window.switchSelector()->count(), 0);
    // A transfer from untouched pages has to succeed and still leave no settings file behind; the
    // next check would find one written at start-up as well as one written here.
    QVERIFY(window.UpdateAllData(PropertyPage::Direction::Save));
    QVERIFY(!QFile::exists(dir.file("kelv.ini")));
}

void MainWindowTest::editMacPageAndTitleFromSettings() {
    ScopedWorkingDirectory dir;
    // The settings have to be in place before the window exists. Without the first key the
    // Diagnostics container ends with "Script", as the test above expects; with "1" a further page
    // follows it.
    settingsFile().writeString(Ini::Application, Ini::EditMacKey, "1");
    settingsFile().writeString(Ini::Application, Ini::TitleKey, "Plant 4 switches");
    settingsFile().writeString(Ini::Application, Ini::CopyrightKey, "(c) Plant 4");
    CTabulaDlg window;
    initWithoutAdapter(window);
    QCOMPARE(innerCaptions(window.container(PageSpec::Diagnostics)).last(), QStringLiteral("Edit MAC address"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Plant 4 switches"));

    CAboutDlg about(&window);
    QCOMPARE(about.windowTitle(), QStringLiteral("Plant 4 switches"));
    QCOMPARE(about.findChild<QLabel *>("aboutTitle")->text(), QStringLiteral("Plant 4 switches"));
    QCOMPARE(about.findChild<QLabel *>("aboutVersion")->text(), QStringLiteral("Version: 1.6"));
    QCOMPARE(about.findChild<QLabel *>("aboutCopyright")->text(), QStringLiteral("(c) Plant 4"));
}

void MainWindowTest::menusAsWritten() {
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    // The window is only constructed here, not initialised, so the menus must be complete once the
    // constructor returns.
    QStringList titles;
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        titles << menu->text();
    QCOMPARE(titles, QStringList({"&System", "&Option", "&Help"}));
    // The empty entry before "&Quit" is the separator.
    QCOMPARE(menuTexts(window.findChild<QMenu *>("systemMenu")),
             QStringList({"Sa&ve configuration", "&Load configuration", "Save to &Hardware", "", "&Quit"}));
    QCOMPARE(menuTexts(window.findChild<QMenu *>("optionMenu")),
             QStringList(
                 {"&Hello Polling", "&Counter Polling", "&Authentication Key (disabled)", "Auto Detect and &Reload"}));
    QCOMPARE(menuTexts(window.findChild<QMenu *>("helpMenu")), QStringList({"&About Osprel"}));
}

void MainWindowTest::adapterDialogOpensTheChosenNamesLibraryIndex() {
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    network.offerAdapters({"wlan0", "eth0"});
    // Replaces the lookup of address and link state, so the entries do not depend on the machine.
    // An empty AdapterInfo leaves the plain name, as for wlan0 below.
    const auto info = [](const QString &name) {
        return name == "eth0" ? AdapterInfo{"52:54:00:12:34:56", "link up"} : AdapterInfo{};
    };
    // The library offers wlan0 as index 0 and eth0 as index 1, but the list shows eth0 in row 0.
    // Accepting row 0 must therefore open library index 1: the dialog has to go by the name kept
    // as item data, since using the row would open wlan0.
    CSelectAdapter dialog(switchLibrary(), nullptr, info);
    auto *list = dialog.findChild<QComboBox *>("adapterList");
    QCOMPARE(list->itemText(0), QStringLiteral("eth0 (52:54:00:12:34:56, link up)"));
    QCOMPARE(list->itemText(1), QStringLiteral("wlan0"));
    QCOMPARE(list->itemData(0).toString(), QStringLiteral("eth0"));
    QCOMPARE(list->currentIndex(), 0);
    dialog.accept();
    QCOMPARE(network.adapterOpens(), QList<int>{1});
    QVERIFY(network.isAdapterOpen());
    QCOMPARE(dialog.openedIndex(), 1);
    QCOMPARE(dialog.openedName(), QStringLiteral("eth0"));

    // The network's record of opens is not cleared between the three dialogs. It still reads {1}
    // at the end, which shows that neither Cancel nor an empty list tried to open anything.
    network.offerAdapters({"eth0"});
    CSelectAdapter closed(switchLibrary(), nullptr);
    closed.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click(); // as Esc and the close box
    QCOMPARE(closed.result(), int(QDialog::Rejected));
    network.offerAdapters({});
    CSelectAdapter empty(switchLibrary(), nullptr);
    empty.accept(); // no adapter: OK opens nothing
    QCOMPARE(empty.openedIndex(), -1);
    QCOMPARE(network.adapterOpens(), QList<int>{1});
}

void MainWindowTest::adapterFailureIsReportedWithItsReason_data() {
    // The error travels as an int and is turned back into an AdapterOpenError in the test. The
    // advice depends on the reason: the two capture failures explain how to get the right, an
    // adapter already open asks for a restart, and a name the library does not offer gets no
    // advice.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString head = "The adapter kn-bench could not be opened: ";
    const QString howToCapture = "\n\nNo switch can be found without it. Run kelvConfig with the right to capture "
                                 "(as root, or with the capability CAP_NET_RAW): an installed kelvConfig has it for "
                                 "the members of the group kelv: join it with \"sudo adduser $USER kelv\", then log "
                                 "out and in.";
    QTest::newRow("no right to capture") << int(AdapterOpenError::NoCaptureRight)
                                         << head + "this program has no right to capture packets." + howToCapture;
    QTest::newRow("cannot open") << int(AdapterOpenError::CannotOpen)
                                 << head + "it could not be opened for capture or its address could not be read." +
                                        howToCapture;
    QTest::newRow("already open") << int(AdapterOpenError::AlreadyOpen)
                                  << head + "an adapter is open already, and it is chosen once per run.\n\nRestart "
                                            "kelvConfig to choose another one.";
    QTest::newRow("not offered") << int(AdapterOpenError::NoSuchAdapter) << head + "the library does not offer it.";
}

void MainWindowTest::adapterFailureIsReportedWithItsReason() {
    QFETCH(int, error);
    QFETCH(QString, text);
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    network.offerAdapters({"kn-bench"});
    // Must be set before accept(), which is where the dialog tries to open the adapter.
    network.failAdapterOpens(AdapterOpenError(error));
    MessageBoxRecorder boxes;
    CSelectAdapter dialog(switchLibrary(), nullptr);
    dialog.accept();
    // The failed attempt on index 0 is recorded by the network, yet the dialog reports -1:
    // openedIndex() tells what is open, not what was tried.
    QCOMPARE(network.adapterOpens(), QList<int>{0});
    QCOMPARE(dialog.result(), int(QDialog::Accepted)); // the program goes on
    QCOMPARE(dialog.openedIndex(), -1);
    QCOMPARE(boxes.texts(), QStringList{text});
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
    QCOMPARE(boxes.shown()[0].icon, QMessageBox::Warning);
}

// The main window opens the adapter chosen at its start and names it in the
// status bar; a failed open or Esc leaves it without one, and it goes on.
void MainWindowTest::mainWindowStartsOnTheChosenAdapterOrWithout() {
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    network.offerAdapters({"wlan0", "kn-bench"});
    MessageBoxRecorder boxes;
    // Arms the answer to the next modal dialog, so it has to be called before OnInitDialog(),
    // which shows the adapter dialog and waits for it. The entry is looked up by its item data
    // because rows need not follow the library's order and the visible text may carry further
    // details.
    const auto choose = [](const QString &name) {
        onNextModal([name](QWidget *dialog) {
            auto *list = dialog->findChild<QComboBox *>("adapterList");
            list->setCurrentIndex(list->findData(name));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
    };
    {
        CTabulaDlg window;
        // Esc: no open is attempted and no message appears. The counts further down build on this,
        // since network and boxes are shared by all three blocks.
        initWithoutAdapter(window);
        QCOMPARE(network.adapterOpens(), QList<int>{});
        QVERIFY(window.statusBar()->adapterText().startsWith("No adapter is open"));
    }
    {
        network.failAdapterOpens(AdapterOpenError::NoCaptureRight);
        CTabulaDlg window;
        choose("kn-bench");
        window.OnInitDialog();
        // kn-bench is index 1 of the offered adapters. The attempt is made and fails, one warning
        // is shown, and the window goes on without an adapter.
        QCOMPARE(network.adapterOpens(), QList<int>{1});
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(window.statusBar()->adapterText().startsWith("No adapter is open"));
    }
    {
        network.failAdapterOpens(AdapterOpenError::None);
        CTabulaDlg window;
        choose("kn-bench");
        window.OnInitDialog();
        // The record adds up over the blocks: the first 1 is the failed attempt above, the second
        // the successful one. The number of boxes stays at 1, so success is silent.
        QCOMPARE(network.adapterOpens(), QList<int>({1, 1}));
        QCOMPARE(window.statusBar()->adapterText(), QStringLiteral("Adapter: kn-bench"));
        QCOMPARE(boxes.shown().size(), 1);
    }
}

void MainWindowTest::logoFromWorkingDirectoryOrBuiltIn() {
    ScopedWorkingDirectory dir;
    // Measured while the directory holds no logo.bmp, so this is the size of the built-in picture
    // that the last check compares with.
    const QSize builtIn = loadLogo().size();
    QVERIFY(!builtIn.isEmpty());
    QImage custom(17, 9, QImage::Format_RGB32);
    custom.fill(Qt::red);
    QVERIFY(custom.save(dir.file("logo.bmp"), "BMP"));
    QCOMPARE(loadLogo().size(), QSize(17, 9));
    QFile broken(dir.file("logo.bmp"));
    // Truncating keeps the file but destroys the picture. The logo must then fall back to the
    // built-in one, so finding a file is not enough; it has to be readable as an image.
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    // Closing flushes the text to disk; without it loadLogo() could still meet an empty file
    // instead of a broken one.
    broken.close();
    QCOMPARE(loadLogo().size(), builtIn);
}

// Initialised without adapter, shown and active.
bool openMainWindow(CTabulaDlg &window) {
    initWithoutAdapter(window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    // The first showing starts a discovery pass, which disables Update
    // until it ends: wait for it, so keys reach the controls a user sees.
    return QTest::qWaitFor([&] {
        // Looked up again at each poll, and a missing button counts as not ready. If the wait
        // times out the function returns false, which the caller's QVERIFY turns into a failure.
        auto *update = window.findChild<QPushButton *>("overviewUpdate");
        return update && update->isEnabled();
    });
}

// Closes the window, answering the exit question with No.
void closeAnsweringNo(CTabulaDlg &window) {
    // The answer has to be armed first: close() shows the question itself and does not return
    // before it is answered.
    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
    window.close();
}

// Keys go where the user's keys go: to the focused widget, from which
// unhandled keys travel up to the window.
void pressOn(CTabulaDlg &window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Without a focus widget, or with one in some other window, the key goes to the window itself.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && window.isAncestorOf(focus) ? focus : static_cast<QWidget *>(&window), Qt::Key(key),
                    modifiers);
}

void MainWindowTest::everyWayOfQuittingAsksFirst_data() {
    // The row names are also the switch of the test: it looks for "device list" to place the focus
    // and for the start "Esc" or the full name to choose the action. A name that matches none of
    // them is handled as the close box, so a renamed row silently tests something else.
    QTest::addColumn<QString>("way");
    for (const char *way : {"Esc in the window", "Esc in the device list", "Ctrl+Q", "Quit item", "close box"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// A stray key must not end the session without the offer to save: Esc,
// Ctrl+Q and "Quit" all ask as the close box does; Cancel keeps the
// window, No ends it (and the application's loop with it).
void MainWindowTest::everyWayOfQuittingAsksFirst() {
    QFETCH(QString, way);
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    QVERIFY(openMainWindow(window));
    if (way.contains("device list"))
        window.findChild<QTreeWidget *>("deviceList")->setFocus();
    else
        window.setFocus();
    // Counts how often the dialog ends. It must stay at 0 after Cancel and reach exactly 1 after
    // No, so a way of quitting that ended the dialog twice would be noticed.
    QSignalSpy finished(&window, &QDialog::finished);
    const auto quit = [&] {
        window.activateWindow(); // shortcuts act in the active window only
        // On failure this macro returns from the lambda only, not from the test; the checks after
        // quit() still run.
        QTRY_VERIFY(window.isActiveWindow());
        if (way.startsWith("Esc"))
            pressOn(window, Qt::Key_Escape);
        else if (way == "Ctrl+Q")
            pressOn(window, Qt::Key_Q, Qt::ControlModifier);
        else if (way == "Quit item")
            window.findChild<QAction *>("quitAction")->trigger();
        else
            window.close();
    };

    QString caption;
    // First round: the question is answered with Cancel. The caption is filled in only if a dialog
    // really appeared, so comparing it proves that the question was asked.
    onNextModal(
        [&](QWidget *d) {
            caption = d->windowTitle();
            d->findChild<QPushButton *>("cancelButton")->click();
        },
        &window);
    quit();
    QTRY_COMPARE(caption, QStringLiteral("HNT"));
    QVERIFY(window.isVisible());
    QCOMPARE(finished.count(), 0);

    // Second round with the same action: the earlier answer has been used up, so a new one is
    // armed, this time No.
    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
    quit();
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(finished.count(), 1);
    QVERIFY2(!QFile::exists(dir.file("00_00_00_00_00_00.kcf")), "No saves nothing");
}

void MainWindowTest::enterInAPageInputIsNoRequestToQuit() {
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    QVERIFY(openMainWindow(window));
    bool asked = false;
    // Armed once for the whole loop. While Enter raises no question the answer stays pending, and
    // a single wrong question sets asked and fails the target being tested. The close() after the
    // loop uses the answer up, which also proves that the driver was working all along.
    onNextModal(
        [&](QWidget *d) {
            asked = true;
            d->findChild<QPushButton *>("cancelButton")->click();
        },
        &window);
    // Nor on the window's background or a tab: Enter twice must not save and quit.
    QWidget *tabBar = window.outerSheet()->tabBar();
    tabBar->setFocusPolicy(Qt::StrongFocus);
    for (QWidget *target : {window.findChild<QWidget *>("deviceList"), window.findChild<QWidget *>("overviewUpdate"),
                            window.findChild<QWidget *>("switchFind"), tabBar, static_cast<QWidget *>(&window)}) {
        target->setFocus();
        // pressOn() sends keys to whatever has the focus. If a target refused it, the loop would
        // press Enter somewhere else and prove nothing about that target.
        QCOMPARE(QApplication::focusWidget(), target);
        for (int press = 0; press < 2; ++press)
            pressOn(window, Qt::Key_Return);
        QTest::qWait(50); // the question would be up by now
        QVERIFY2(!asked, qPrintable(target->objectName()));
    }
    QVERIFY(window.isVisible());
    window.close(); // the pending driver answers Cancel
    QTRY_VERIFY(asked);
    // The pending answer was spent on Cancel, so the window is still open and needs a second
    // answer to close.
    closeAnsweringNo(window);
    QTRY_VERIFY(!window.isVisible());
}

void MainWindowTest::isAnOrdinaryTopLevelWindowWithinTheScreen() {
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    initWithoutAdapter(window);
    // The window is a dialog class, whose usual type would be Qt::Dialog. The test requires the
    // plain window type together with the buttons to minimise, maximise and close.
    QCOMPARE(window.windowType(), Qt::Window);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.isModal());
    // windowHandle() is null until the native window has been created, so these checks have to
    // follow show().
    QCOMPARE(window.windowHandle()->modality(), Qt::NonModal);
    QCOMPARE(window.windowHandle()->transientParent(), nullptr);
    const QSize available = window.screen()->availableGeometry().size();
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(available.width())
                            .arg(available.height())));

    // The first size is the one wanted, the second the space available. 820x620 fits into
    // 1920x1080 and is kept. In 640x512 it fits neither way, and the result is 624x464, which is
    // 16 less than the available width and 48 less than the available height.
    QCOMPARE(firstWindowSize(QSize(820, 620), QSize(1920, 1080)), QSize(820, 620));
    QCOMPARE(firstWindowSize(QSize(820, 620), QSize(640, 512)), QSize(624, 464));
    // Headers too narrow for their text end in "…" rather than a cut word.
    const QList<QHeaderView *> headers = window.findChildren<QHeaderView *>();
    QVERIFY(headers.size() >= 3); // the Overview's two lists and the Port Status list at least
    for (QHeaderView *header : headers)
        QCOMPARE(header->textElideMode(), Qt::ElideRight);
    closeAnsweringNo(window);
}

void MainWindowTest::inputsAreNamedByTheirLabels() {
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    network.offerAdapters({"kn-bench"});
    CTabulaDlg window;
    initWithoutAdapter(window);
    QCOMPARE(window.switchSelector()->accessibleName(), QStringLiteral("Selected Switch Mac"));
    QCOMPARE(window.switchFind()->accessibleName(), QStringLiteral("Find switch"));
    QCOMPARE(window.findChild<QTreeWidget *>("deviceList")->accessibleName(),
             QStringLiteral("Discovered device information"));
    // The lookup is replaced by one that knows nothing, so the dialog does not ask the machine
    // about kn-bench.
    CSelectAdapter adapters(switchLibrary(), nullptr, [](const QString &) { return AdapterInfo{}; });
    QCOMPARE(adapters.findChild<QComboBox *>("adapterList")->accessibleName(), QStringLiteral("Adapter"));
    // The interval dialogs are named when the main window opens them.
    for (QAction *item : window.findChild<QMenu *>("optionMenu")->actions()) {
        // Leaves "&Hello Polling" and "&Counter Polling". The other items are skipped because they
        // open no interval dialog.
        if (!item->text().endsWith("Polling"))
            continue;
        QString name;
        // Reads the name while the dialog is open and then closes it, which lets trigger() return.
        // If no dialog appears the name stays empty and the check below fails with the item's
        // text.
        onNextModal(
            [&](QWidget *d) {
                name = d->findChild<QLineEdit *>()->accessibleName();
                d->close();
            },
            &window);
        item->trigger();
        QVERIFY2(name.endsWith("Polling Interval"), qPrintable(item->text() + ": " + name));
    }
}

void MainWindowTest::closeBoxAsksAndCancelKeepsRunning() {
    ScopedWorkingDirectory dir;
    // The file that Yes writes is named after the active switch, so the identity set here decides
    // the name checked at the end: 0A:1B:2C:3D:4E:5F becomes 0A_1B_2C_3D_4E_5F.kcf.
    activeSwitch().setIdentity(kActive, 0x1234);
    CTabulaDlg window;
    initWithoutAdapter(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString caption;
    onNextModal(
        [&](QWidget *d) {
            caption = d->windowTitle();
            d->findChild<QPushButton *>("cancelButton")->click();
        },
        &window);
    // close() returns false when the window refuses the close event, so its result tells Cancel
    // from Yes directly.
    QVERIFY(!window.close());
    QCOMPARE(caption, QStringLiteral("HNT"));
    QVERIFY(window.isVisible());

    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("yesButton")->click(); }, &window);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY2(QFile::exists(dir.file("0A_1B_2C_3D_4E_5F.kcf")), "Yes saved the configuration file");
}

void MainWindowTest::outerTabChosenAgainReactivatesInnerPage() {
    // Uses bare sheets and counting pages rather than the main window: two outer pages, the first
    // with two inner pages, the second with one.
    PropertySheet outer;
    auto *status = new CPropertyPageWithPropertySheet;
    auto *configuration = new CPropertyPageWithPropertySheet;
    auto *overview = new CountingPage("Overview");
    auto *portStatus = new CountingPage("Port Status");
    auto *portConfig = new CountingPage("Port Configuration");
    status->AddPage(overview);
    status->AddPage(portStatus);
    configuration->AddPage(portConfig);
    outer.addPage(status);
    outer.addPage(configuration);
    outer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outer));
    QCOMPARE(overview->inits, 1);
    QCOMPARE(overview->activations, 1);
    QCOMPARE(portStatus->inits, 0); // a page is initialised when first shown

    // Port Status is shown for the first time, which initialises and activates it once. From here
    // on it is the inner page that Status has to come back to.
    status->innerSheet()->setCurrentIndex(1);
    QCOMPARE(portStatus->activations, 1);
    outer.setCurrentIndex(1);
    QCOMPARE(portConfig->activations, 1);
    outer.setCurrentIndex(0); // back to Status: the same inner page, activated again
    QCOMPARE(status->innerSheet()->activePage(), portStatus);
    QCOMPARE(portStatus->activations, 2);
    QCOMPARE(portStatus->inits, 1);
    // Coming back activated the inner page last chosen, not the first one: Port Status went from 1
    // to 2 activations without a second initialisation, while Overview stayed at 1.
    QCOMPARE(overview->activations, 1);

    outer.showMinimized(); // restoring a window is no activation
    outer.showNormal();
    QCOMPARE(portStatus->activations, 2);
}

void MainWindowTest::validationFailureStopsTransfer() {
    CPropertyPageWithPropertySheet container;
    container.AddPage(new CountingPage("valid"));
    container.AddPage(new CountingPage("invalid", false));
    // Succeeds although one of the pages would refuse, because the valid page is the current one.
    // With the invalid page selected the same call fails.
    QVERIFY(container.UpdateNestedData(PropertyPage::Direction::Save));
    container.innerSheet()->setCurrentIndex(1);
    QVERIFY(!container.UpdateNestedData(PropertyPage::Direction::Save));
    // The container's own updateData() must give the inner page's refusal too, since that is the
    // call an enclosing sheet knows.
    QVERIFY(!container.updateData(PropertyPage::Direction::Save));
}

// Registers fake sections out of table order; they must run in table order.
class SectionsFixture {
public:
    QStringList log;
    FakeSection vlanControl{"Vlan Control", &log}, port{"Port Config", &log}, device{"Device Config", &log};
    SectionsFixture() {
        // Drops whatever was registered before, so only the fakes run. The sections point to this
        // fixture's log.
        configSections().clear();
        for (ConfigFileSection *s : std::initializer_list<ConfigFileSection *>{&device, &vlanControl, &port}) {
            configSections().add(s);
            // The refresh callbacks are kept by the program-wide registry and capture this
            // fixture; the destructor has to take them out again.
            configSections().setPageRefresh(s->name(), [this, name = s->name()] { log << "refresh " + name; });
        }
    }
    ~SectionsFixture() {
        // Passing nullptr removes the callback. Left in place, it would write to a log that no
        // longer exists.
        for (const QString &name : {"Vlan Control", "Port Config", "Device Config"})
            configSections().setPageRefresh(name, nullptr);
    }
};

// The main window with the active switch kActive and fake sections; the
// file dialog and the target dialog are answered ahead of time.
struct ConfigFileBench {
    // First member, so it is destroyed last and outlives the window.
    ScopedWorkingDirectory dir;
    std::unique_ptr<CTabulaDlg> window;
    std::unique_ptr<SectionsFixture> sections;
    QStringList offered;       // start path and filters of each file dialog
    QStringList preselections; // what each target dialog was asked to offer first

    // Members are initialised before the constructor's body runs, so the guard and the fake
    // network are in place before the window is created and the program state is changed.
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    ConfigFileBench() {
        network.add(kActive);
        network.add(kOther);
        activeSwitch().setIdentity(kActive, 0x1234);
        window = std::make_unique<CTabulaDlg>();
        // With a count of 0 OnSaveConfiguration() would save nothing, as the status bar test
        // shows, so the save tests depend on this line coming after the window's creation.
        DiscoveredSwitchCount = 2; // as after a pass (creating the Overview page cleared it)
        // Created after the window, so that the clearing in the fixture leaves nothing that the
        // window's construction may have registered beside the fakes.
        sections = std::make_unique<SectionsFixture>();
    }
    QStringList &log() { return sections->log; }
    // chosenFile empty: the file dialog is cancelled; target nullopt: the
    // target dialog is. whileChoosing runs while the target dialog is open.
    void load(const QString &chosenFile, std::optional<MacAddress> target,
              const std::function<void()> &whileChoosing = {}) {
        // Each file dialog adds two entries to offered, the start path and then the filters, so
        // two loads give four entries.
        OpenFileHandler previous = setOpenFileHandler([&](const QString &start, const QString &filters) {
            offered << start << filters;
            return chosenFile;
        });
        setLoadTargetChooser([&](QWidget *, const std::optional<MacAddress> &preselected) {
            preselections << (preselected ? preselected->text() : QStringLiteral("none"));
            // Runs after the file has been chosen and before the target is handed back, the moment
            // at which something else could get between the two choices.
            if (whileChoosing)
                whileChoosing();
            return target;
        });
        window->OnLoadConfiguration();
        // Both handlers refer to this call's arguments and must not stay installed after it
        // returns. The file handler goes back to the one found, the target chooser to none.
        setOpenFileHandler(previous);
        setLoadTargetChooser(nullptr);
    }
};

void MainWindowTest::saveConfigurationCallsSectionsInOrder() {
    ConfigFileBench bench;
    // Only names in the section table are accepted, so add() refuses this one, and it must not
    // turn up in the log below either.
    FakeSection unknown("Not A Section", &bench.log());
    QVERIFY(!configSections().add(&unknown));

    bench.window->OnSaveConfiguration();
    QCOMPARE(bench.log(), QStringList({"save Port Config", "save Vlan Control", "save Device Config"}));
    QFile file(bench.dir.file("0A_1B_2C_3D_4E_5F.kcf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The complete contents are kept to compare with the second save: keys have to be replaced in
    // place, since appended or duplicated ones would change the bytes.
    const QByteArray first = file.readAll();
    file.close();
    bench.window->OnSaveConfiguration(); // the same keys again, in the same file
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
}

void MainWindowTest::loadConfigurationIntoActiveSwitchRefreshes() {
    ConfigFileBench bench;
    const QString path = bench.dir.file("saved.kcf");
    // Only Port Config gets a value, so the other two sections log "absent". They are loaded all
    // the same: a section missing from the file is not skipped.
    IniFile(path).writeString("Port Config", "reg", "0x7");
    bench.load(path, kActive);
    bench.load(path, kActive); // the dialog offers the last file again

    // The first dialog starts with no path, the second with the file loaded before.
    QCOMPARE(bench.offered, QStringList({"", "Osprel(*.kcf);;ALL(*.*)", path, "Osprel(*.kcf);;ALL(*.*)"}));
    // The first six lines belong to the first of the two loads. They show that all sections are
    // loaded before any page is refreshed, so no page reads registers that a later section is
    // still going to change.
    QCOMPARE(
        bench.log().mid(0, 6),
        QStringList({"load Port Config 0x7 into 0A:1B:2C:3D:4E:5F", "load Vlan Control absent into 0A:1B:2C:3D:4E:5F",
                     "load Device Config absent into 0A:1B:2C:3D:4E:5F", "refresh Port Config", "refresh Vlan Control",
                     "refresh Device Config"}));
}

void MainWindowTest::loadConfigurationIntoAnotherSwitchDoesNotRefresh() {
    ConfigFileBench bench;
    const QString path = bench.dir.file("saved.kcf");
    // An empty file is enough here: it has to exist for the load to go ahead, and its sections all
    // read as "absent".
    IniFile(path).createIfMissing();
    bench.load(path, kOther);
    // The whole log is compared, so a single refresh line would fail the test. The pages show the
    // active switch, and this load went to another one.
    QCOMPARE(bench.log(), QStringList({"load Port Config absent into 02:00:00:00:10:02",
                                       "load Vlan Control absent into 02:00:00:00:10:02",
                                       "load Device Config absent into 02:00:00:00:10:02"}));
}

void MainWindowTest::aReloadOfAResetSwitchWhileTheUserChoosesATargetWritesOnlyItsOwnSwitch() {
    ConfigFileBench bench;
    IniFile(bench.dir.file("02_00_00_00_10_02.kcf")).writeString("Port Config", "reg", "0x2");
    const QString chosen = bench.dir.file("chosen.kcf");
    IniFile(chosen).writeString("Port Config", "reg", "0x7");
    // The two switches differ in this register, so the pass takes only kOther for reset and
    // reloads it from the file bearing its address. That file holds 0x2 and the chosen one 0x7,
    // which makes the source of each load visible in the log.
    bench.network.at(kActive).setReg(0x0006, 0x0001);
    bench.network.at(kOther).setReg(0x0006, 0x0000); // reset, and its file is there: reloaded
    ResetEventMode = 2;
    // Runs the pass inside the target dialog and in the same thread, so the overlap happens at the
    // same point in each run instead of depending on a worker's timing.
    bench.load(chosen, kActive, [] {
        DiscoveryPassHooks hooks;
        // Hooks that do nothing: the pass finds and reloads switches without touching the window's
        // list.
        hooks.clear = [] {};
        hooks.addRows = [](const QList<DeviceRow> &) {};
        std::atomic<bool> stop{false};
        runDiscoveryPass(hooks, stop); // the worker's pass, at this very moment
    });
    // The reload comes first because the pass ends before the target is returned. The user's load
    // must then still use its own file and switch: 0x7 into kActive, with nothing carried over
    // from the 0x2 into kOther.
    QCOMPARE(bench.log().filter("load Port Config"), QStringList({"load Port Config 0x2 into 02:00:00:00:10:02",
                                                                  "load Port Config 0x7 into 0A:1B:2C:3D:4E:5F"}));
}

void MainWindowTest::loadConfigurationStopsOnMissingFileOrCancel() {
    ConfigFileBench bench;
    MessageBoxRecorder boxes;
    const QString missing = bench.dir.file("typed-by-hand.kcf");
    bench.load(missing, kActive);
    QCOMPARE(boxes.texts(), QStringList{"file " + missing + " not exist!!"});
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
    QCOMPARE(boxes.shown()[0].icon, QMessageBox::Warning);

    // An empty name means that the user cancelled, not that a file is missing, so it must not
    // raise the warning.
    bench.load(QString(), kActive); // file dialog cancelled
    // Now the file exists, so cancelling the target dialog is the only thing left to stop the
    // load.
    IniFile(missing).createIfMissing();
    bench.load(missing, std::nullopt); // target dialog cancelled
    // Still the one warning from the missing file, and none of the three attempts reached a
    // section.
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(bench.log().isEmpty());
}

void MainWindowTest::loadConfigurationOfAnotherPortLayoutAsksFirst() {
    ConfigFileBench bench;
    // Gives kOther a name, which the question must show in front of the address.
    settingsFile().writeString(Ini::System, kOther.text(), "access");
    bench.network.at(kOther).setReg(0x0206, 0x24); // 24 ports, port map 1
    // The file states its layout in hexadecimal: 0x1A is 26 ports, with port map 2. The switch has
    // 24 ports and port map 1, so both values differ and both appear in the question.
    const QString path = bench.dir.file("saved.kcf");
    IniFile(path).writeStrings(
        {{"Port Layout", "PortCount", "0x1A"}, {"Port Layout", "PortMap", "0x2"}, {"Port Config", "reg", "0x7"}});
    MessageBoxRecorder boxes;
    // The answer is queued before the load, because the question comes up in the middle of it.
    boxes.answerNext(QMessageBox::Cancel);
    bench.load(path, kOther);
    QCOMPARE(boxes.texts(),
             QStringList{"The file was saved from a switch with 26 ports, port map 2; access (02:00:00:00:10:02) "
                         "has 24 ports, port map 1: its port settings, VLAN members and trunk groups would land "
                         "on other ports. Load it anyway?"});
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
    QCOMPARE(boxes.shown()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default button, so pressing Enter without reading does not load the file onto
    // the wrong ports.
    QCOMPARE(boxes.shown()[0].defaultButton, QMessageBox::Cancel);
    QVERIFY2(bench.log().isEmpty(), "Cancel loads nothing");
    // The layout has to be read from the switch before it can be compared, so reads are expected.
    // A write would mean that something was changed before the user had agreed.
    for (const RegisterAccess &access : bench.network.accesses())
        QCOMPARE(access.op, RegisterOp::Read);

    // The same load again, now confirmed: the warning leaves the decision to the user and does not
    // block the load.
    boxes.answerNext(QMessageBox::Ok);
    bench.load(path, kOther);
    QCOMPARE(bench.log().filter("load Port Config"), QStringList{"load Port Config 0x7 into 02:00:00:00:10:02"});

    // The same layout, or a file that names none, loads without a question.
    boxes.clear();
    bench.network.at(kOther).setReg(0x0206, 0x08); // 26 ports, port map 2
    bench.load(path, kOther);
    IniFile(bench.dir.file("earlier.kcf")).writeString("Port Config", "reg", "0x5");
    bench.load(bench.dir.file("earlier.kcf"), kOther);
    QCOMPARE(boxes.shown().size(), 0);
    // One load after Ok and one for each of the two files loaded without a question make three;
    // the cancelled one adds nothing.
    QCOMPARE(bench.log().filter("load Port Config").size(), 3);
}

// Finds an item by its exact text, including the ampersand of the mnemonic. The callers use the
// result unchecked, so a changed menu text has to be changed there as well.
QAction *menuItem(CTabulaDlg &window, const QString &text) {
    for (QAction *action : window.findChild<QMenu *>("systemMenu")->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void MainWindowTest::shortcutsOfTheSystemMenuAndF5() {
    ConfigFileBench bench;
    MessageBoxRecorder boxes; // the passes warn of the fake switches' reset flags
    CTabulaDlg &window = *bench.window;
    QCOMPARE(menuItem(window, "Sa&ve configuration")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(menuItem(window, "&Load configuration")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(menuItem(window, "&Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The bench only constructs the window; its initialisation and first showing happen here.
    QVERIFY(openMainWindow(window));
    QTRY_VERIFY(window.isActiveWindow());
    auto *overview = window.findChild<CpropStatus_Overview1 *>();
    QVERIFY(overview);
    // The pass begun by the first showing has to be over, so that its register reads cannot be
    // counted among those of the F5 pass below.
    QTRY_VERIFY(!overview->isDiscoveryBusy());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // The whole log is compared, so the shortcut must have saved exactly once, and the first pass
    // must not have loaded or refreshed any section.
    QCOMPARE(bench.log(), QStringList({"save Port Config", "save Vlan Control", "save Device Config"}));

    bench.network.clearLog();
    QTest::keyClick(&window, Qt::Key_F5); // the Overview's refresh: a new pass reads every switch
    QTRY_VERIFY(!overview->isDiscoveryBusy());
    // One read of this register from each of the two switches. Two lines mean that F5 started
    // exactly one pass and that it reached both.
    QVERIFY2(bench.network.log().filter("read 0x0006").size() == 2, qPrintable(bench.network.log().join('\n')));
    closeAnsweringNo(window);
}

// The status line of a save or load ends in the time it happened; the rest
// is compared (a line without the time does not compare equal).
static QString withoutClockTime(const QString &text) {
    // Matches only at the end of the line, so "saved to x.kcf at 14:05" becomes "saved to x.kcf",
    // while digits inside a path are left alone. A line without a time comes back with "(no time)
    // " in front and so cannot equal the expected text.
    static const QRegularExpression time(QStringLiteral(" at \\d\\d:\\d\\d$"));
    QString rest = text;
    return rest.contains(time) ? rest.remove(time) : QStringLiteral("(no time) ") + text;
}

void MainWindowTest::statusBarTellsWhereTheConfigurationWasSaved() {
    ConfigFileBench bench;
    MessageBoxRecorder boxes;
    // Only kActive gets a name. The save line must therefore say "core", while the load lines
    // below fall back to the plain address of kOther.
    settingsFile().writeString(Ini::System, kActive.text(), "core");
    bench.window->OnSaveConfiguration();
    QCOMPARE(withoutClockTime(bench.window->statusBar()->activityText()),
             "Configuration of core saved to " + QDir::toNativeSeparators(bench.dir.file("0A_1B_2C_3D_4E_5F.kcf")));

    const QString path = bench.dir.file("0A_1B_2C_3D_4E_5F.kcf");
    bench.load(path, kOther);
    QCOMPARE(withoutClockTime(bench.window->statusBar()->activityText()),
             "Configuration " + QDir::toNativeSeparators(path) + " loaded into " + kOther.text());
    bench.sections->port.failsLoad = true; // its message is the section's; the line says it failed
    bench.load(path, kOther);
    QCOMPARE(withoutClockTime(bench.window->statusBar()->activityText()),
             "Loading configuration " + QDir::toNativeSeparators(path) + " into " + kOther.text() + " failed");
    // One box in all: the successful save and load before the failure must not have shown any.
    QCOMPARE(boxes.texts(), QStringList{"Set register error"});
    bench.sections->port.failsLoad = false;

    DiscoveredSwitchCount = 0;
    bench.window->OnSaveConfiguration();
    // Compared in full, without removing a time: when nothing was saved the line carries none. It
    // still names the file that a save would have written.
    QCOMPARE(bench.window->statusBar()->activityText(),
             "No switch is discovered: nothing was saved to " + QDir::toNativeSeparators(path));
}

void MainWindowTest::loadConfigurationPreselectsTheSwitchTheFileIsNamedAfter() {
    ConfigFileBench bench;
    const QString named = bench.dir.file("02_00_00_00_10_02.kcf");
    const QString other = bench.dir.file("saved.kcf");
    IniFile(named).createIfMissing();
    IniFile(other).createIfMissing();
    bench.load(named, kOther);
    bench.load(other, kOther);
    // The file named after kOther suggests that switch; "saved.kcf" suggests none, and the user
    // starts without a preselection.
    QCOMPARE(bench.preselections, QStringList({"02:00:00:00:10:02", "none"}));

    // The folder plays no part, and lower case is accepted in both the address and the extension.
    // Another extension, or five pairs of digits instead of six, gives no address.
    const struct {
        const char *path;
        const char *mac; // "" for none
    } names[] = {
        {"/any/folder/0A_1B_2C_3D_4E_5F.kcf", "0A:1B:2C:3D:4E:5F"},
        {"0a_1b_2c_3d_4e_5f.KCF", "0A:1B:2C:3D:4E:5F"},
        {"saved.kcf", ""},
        {"0A_1B_2C_3D_4E_5F.ini", ""},
        {"0A_1B_2C_3D_4E.kcf", ""},
    };
    for (const auto &name : names) {
        const auto mac = macOfConfigFileName(name.path);
        // QString() and an empty text compare equal, so a missing address matches the "" in the
        // table.
        QCOMPARE(mac ? mac->text() : QString(), QString::fromLatin1(name.mac));
    }

    // The dialog offers the named switch first, else the first entry; the
    // list itself stays sorted.
    settingsFile().writeString(Ini::System, kActive.text(), "b-switch");
    settingsFile().writeString(Ini::System, kOther.text(), "a-switch");
    CSetSwitchDlg preselected(nullptr, kActive);
    // kActive is the current entry although kOther stands first in the list: the preselection
    // moves the choice, not the entries.
    QVERIFY(preselected.switches()->currentText().startsWith(kActive.text()));
    QVERIFY(preselected.switches()->itemText(0).startsWith(kOther.text()));
    // An address that is not in the list must not leave the dialog without a choice. It falls back
    // to row 0, so accepting at once gives kOther.
    CSetSwitchDlg unlisted(nullptr, *MacAddress::fromText("02:00:00:00:99:99"));
    QCOMPARE(unlisted.switches()->currentIndex(), 0);
    unlisted.accept();
    QCOMPARE(unlisted.loadTarget(), kOther);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
