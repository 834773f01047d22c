// The main window without a network: start-up with no settings file, the
// page tree, menus, About box, closing, nested activation and the
// configuration-file commands through fake page sections.
#include "core/ActiveSwitch.h"
#include "core/ConfigFiles.h"
#include "core/RegisterSeam.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "widgets/FileDialog.h"
#include "core/ProgramState.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "core/Settings.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "dialogs/selectAdapter.h"
#include "mainwindow/tabulaDlg.h"

#include <QComboBox>
#include <QFile>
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

QStringList menuTexts(QMenu *menu) {
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
    return texts;
}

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

class FakeSection : public ConfigFileSection {
public:
    FakeSection(QString name, QStringList *log) : name_(std::move(name)), log_(log) {}
    QString name() const override { return name_; }
    void save(SwitchRegisters &, const IniFile &file, Clock &) const override {
        *log_ << "save " + name_;
        file.writeString(name_, "reg", "0x1f");
    }
    void load(SwitchRegisters &to, const IniFile &file, Clock &) const override {
        *log_ << "load " + name_ + " " + file.readString(name_, "reg", "absent") + " into " + to.mac().text();
    }

private:
    QString name_;
    QStringList *log_;
};

const MacAddress kActive = *MacAddress::fromText("0A:1B:2C:3D:4E:5F");
const MacAddress kOther = *MacAddress::fromText("02:00:00:00:10:02");

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { activeSwitch().reset(defaultAuthKey()); }
    void startsWithDefaultsAndTheWholePageTree();
    void editMacPageAndTitleFromSettings();
    void menusAsWritten();
    void adapterDialogOpensTheChosenNamesLibraryIndex();
    void adapterFailureIsReportedWithItsReason();
    void logoFromWorkingDirectoryOrBuiltIn();
    void escapeClosesWithoutQuestion();
    void closeBoxAsksAndCancelKeepsRunning();
    void outerTabChosenAgainReactivatesInnerPage();
    void validationFailureStopsTransfer();
    void saveConfigurationCallsSectionsInOrder();
    void loadConfigurationIntoActiveSwitchRefreshes();
    void loadConfigurationIntoAnotherSwitchDoesNotRefresh();
    void loadConfigurationStopsOnMissingFileOrCancel();
};

void MainWindowTest::startsWithDefaultsAndTheWholePageTree() {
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
    QCOMPARE(innerCaptions(window.container(PageSpec::Status)), QStringList({"Overview", "Port Status", "MIB Counter"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Configuration)),
             QStringList({"Port Configuration", "Global Configuration", "QoS Configuration", "Vlan Configuration",
                          "Vlan Control", "Device Features"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Security)), QStringList({"Device Security"}));
    QCOMPARE(innerCaptions(window.container(PageSpec::Diagnostics)),
             QStringList({"Fault Information", "Device Reset", "Script"}));
    QCOMPARE(window.switchSelector()->count(), 0);
    QVERIFY(window.UpdateAllData(PropertyPage::Direction::Save));
    QVERIFY(!QFile::exists(dir.file("kelv.ini")));
}

void MainWindowTest::editMacPageAndTitleFromSettings() {
    ScopedWorkingDirectory dir;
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
    QStringList titles;
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        titles << menu->text();
    QCOMPARE(titles, QStringList({"&System", "&Option", "&Help"}));
    QCOMPARE(menuTexts(window.findChild<QMenu *>("systemMenu")),
             QStringList({"Sa&ve configuration", "&Load configuration", "Save to &Hardware"}));
    QCOMPARE(menuTexts(window.findChild<QMenu *>("optionMenu")),
             QStringList({"&Hello Polling", "&Counter Polling", "&Authentication Key (disabled)",
                          "Auto Detect and &Reload"}));
    QCOMPARE(menuTexts(window.findChild<QMenu *>("helpMenu")), QStringList({"&About Osprel"}));
}

void MainWindowTest::adapterDialogOpensTheChosenNamesLibraryIndex() {
    QList<int> opened;
    CSelectAdapter dialog(nullptr, {"wlan0", "eth0"}, [&](int index) {
        opened << index;
        return 0;
    });
    auto *list = dialog.findChild<QComboBox *>("adapterList");
    QCOMPARE(list->itemText(0), QStringLiteral("eth0"));
    QCOMPARE(list->currentIndex(), 0);
    dialog.accept();
    QCOMPARE(opened, QList<int>{1});
    QCOMPARE(dialog.openedIndex(), 1);

    CSelectAdapter closed(nullptr, {"eth0"}, [&](int index) {
        opened << index;
        return 0;
    });
    closed.reject(); // Esc or the close box opens nothing
    CSelectAdapter empty(nullptr, {}, [&](int index) {
        opened << index;
        return 0;
    });
    empty.accept(); // no adapter: OK opens nothing
    QCOMPARE(opened, QList<int>{1});
}

void MainWindowTest::adapterFailureIsReportedWithItsReason() {
    MessageBoxRecorder boxes;
    CSelectAdapter dialog(nullptr, {"kn-bench"}, [](int) { return -1; });
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted)); // the program goes on
    QCOMPARE(dialog.openedIndex(), -1);
    QCOMPARE(boxes.shown().size(), 1);
    const MessageBoxRequest &box = boxes.shown()[0];
    QVERIFY2(box.text.contains("The adapter kn-bench could not be opened: "), qPrintable(box.text));
    QVERIFY2(box.text.contains(processMayCapture() ? "could not be opened for capture" : "no right to capture"),
             qPrintable(box.text));
    QVERIFY(box.text.contains("CAP_NET_RAW"));
    QCOMPARE(box.icon, QMessageBox::Warning);
}

void MainWindowTest::logoFromWorkingDirectoryOrBuiltIn() {
    ScopedWorkingDirectory dir;
    const QSize builtIn = loadLogo().size();
    QVERIFY(!builtIn.isEmpty());
    QImage custom(17, 9, QImage::Format_RGB32);
    custom.fill(Qt::red);
    QVERIFY(custom.save(dir.file("logo.bmp"), "BMP"));
    QCOMPARE(loadLogo().size(), QSize(17, 9));
    QFile broken(dir.file("logo.bmp"));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    QCOMPARE(loadLogo().size(), builtIn);
}

void MainWindowTest::escapeClosesWithoutQuestion() {
    ScopedWorkingDirectory dir;
    CTabulaDlg window;
    initWithoutAdapter(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void MainWindowTest::closeBoxAsksAndCancelKeepsRunning() {
    ScopedWorkingDirectory dir;
    activeSwitch().setIdentity(kActive, 0x1234);
    CTabulaDlg window;
    initWithoutAdapter(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString caption;
    onNextModal([&](QWidget *d) {
        caption = d->windowTitle();
        d->findChild<QPushButton *>("cancelButton")->click();
    }, &window);
    QVERIFY(!window.close());
    QCOMPARE(caption, QStringLiteral("HNT"));
    QVERIFY(window.isVisible());

    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("yesButton")->click(); }, &window);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY2(QFile::exists(dir.file("0A_1B_2C_3D_4E_5F.kcf")), "Yes saved the configuration file");
}

void MainWindowTest::outerTabChosenAgainReactivatesInnerPage() {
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

    status->innerSheet()->setCurrentIndex(1);
    QCOMPARE(portStatus->activations, 1);
    outer.setCurrentIndex(1);
    QCOMPARE(portConfig->activations, 1);
    outer.setCurrentIndex(0); // back to Status: the same inner page, activated again
    QCOMPARE(status->innerSheet()->activePage(), portStatus);
    QCOMPARE(portStatus->activations, 2);
    QCOMPARE(portStatus->inits, 1);
    QCOMPARE(overview->activations, 1);

    outer.showMinimized(); // restoring a window is no activation
    outer.showNormal();
    QCOMPARE(portStatus->activations, 2);
}

void MainWindowTest::validationFailureStopsTransfer() {
    CPropertyPageWithPropertySheet container;
    container.AddPage(new CountingPage("valid"));
    container.AddPage(new CountingPage("invalid", false));
    QVERIFY(container.UpdateNestedData(PropertyPage::Direction::Save));
    container.innerSheet()->setCurrentIndex(1);
    QVERIFY(!container.UpdateNestedData(PropertyPage::Direction::Save));
    QVERIFY(!container.updateData(PropertyPage::Direction::Save));
}

// Registers fake sections out of table order; they must run in table order.
class SectionsFixture {
public:
    QStringList log;
    FakeSection vlanControl{"Vlan Control", &log}, port{"Port Config", &log}, device{"Device Config", &log};
    SectionsFixture() {
        configSections().clear();
        for (ConfigFileSection *s : std::initializer_list<ConfigFileSection *>{&device, &vlanControl, &port}) {
            configSections().add(s);
            configSections().setPageRefresh(s->name(), [this, name = s->name()] { log << "refresh " + name; });
        }
    }
    ~SectionsFixture() {
        for (const QString &name : {"Vlan Control", "Port Config", "Device Config"})
            configSections().setPageRefresh(name, nullptr);
    }
};

// The main window with the active switch kActive and fake sections; the
// file dialog and the target dialog are answered ahead of time.
struct ConfigFileBench {
    ScopedWorkingDirectory dir;
    std::unique_ptr<CTabulaDlg> window;
    std::unique_ptr<SectionsFixture> sections;
    QStringList offered; // start path and filters of each file dialog

    ProgramStateGuard state;
    FakeNetwork network;
    ConfigFileBench() {
        network.add(kActive);
        network.add(kOther);
        activeSwitch().setIdentity(kActive, 0x1234);
        window = std::make_unique<CTabulaDlg>();
        DiscoveredSwitchCount = 2; // as after a pass (creating the Overview page cleared it)
        sections = std::make_unique<SectionsFixture>();
    }
    QStringList &log() { return sections->log; }
    // chosenFile empty: the file dialog is cancelled; target nullopt: the target dialog is.
    void load(const QString &chosenFile, std::optional<MacAddress> target) {
        OpenFileHandler previous = setOpenFileHandler([&](const QString &start, const QString &filters) {
            offered << start << filters;
            return chosenFile;
        });
        setLoadTargetChooser([target](QWidget *) {
            if (target)
                LoadTarget.store(*target);
            return target.has_value();
        });
        window->OnLoadConfiguration();
        setOpenFileHandler(previous);
        setLoadTargetChooser(nullptr);
    }
};

void MainWindowTest::saveConfigurationCallsSectionsInOrder() {
    ConfigFileBench bench;
    FakeSection unknown("Not A Section", &bench.log());
    QVERIFY(!configSections().add(&unknown));

    bench.window->OnSaveConfiguration();
    QCOMPARE(bench.log(), QStringList({"save Port Config", "save Vlan Control", "save Device Config"}));
    QFile file(bench.dir.file("0A_1B_2C_3D_4E_5F.kcf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    bench.window->OnSaveConfiguration(); // the same keys again, in the same file
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
}

void MainWindowTest::loadConfigurationIntoActiveSwitchRefreshes() {
    ConfigFileBench bench;
    const QString path = bench.dir.file("saved.kcf");
    IniFile(path).writeString("Port Config", "reg", "0x7");
    bench.load(path, kActive);
    bench.load(path, kActive); // the dialog offers the last file again

    QCOMPARE(bench.offered, QStringList({"", "Osprel(*.kcf);;ALL(*.*)", path, "Osprel(*.kcf);;ALL(*.*)"}));
    QCOMPARE(LoadTarget.load(), kActive);
    QCOMPARE(bench.log().mid(0, 6),
             QStringList({"load Port Config 0x7 into 0A:1B:2C:3D:4E:5F", "load Vlan Control absent into 0A:1B:2C:3D:4E:5F",
                          "load Device Config absent into 0A:1B:2C:3D:4E:5F",
                          "refresh Port Config", "refresh Vlan Control", "refresh Device Config"}));
}

void MainWindowTest::loadConfigurationIntoAnotherSwitchDoesNotRefresh() {
    ConfigFileBench bench;
    const QString path = bench.dir.file("saved.kcf");
    IniFile(path).createIfMissing();
    bench.load(path, kOther);
    QCOMPARE(LoadTarget.load(), kOther);
    QCOMPARE(bench.log(), QStringList({"load Port Config absent into 02:00:00:00:10:02",
                                       "load Vlan Control absent into 02:00:00:00:10:02",
                                       "load Device Config absent into 02:00:00:00:10:02"}));
}

void MainWindowTest::loadConfigurationStopsOnMissingFileOrCancel() {
    ConfigFileBench bench;
    MessageBoxRecorder boxes;
    const QString missing = bench.dir.file("typed-by-hand.kcf");
    bench.load(missing, kActive);
    QCOMPARE(boxes.texts(), QStringList{"file " + missing + " not exist!!"});
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
    QCOMPARE(boxes.shown()[0].icon, QMessageBox::Warning);

    bench.load(QString(), kActive); // file dialog cancelled
    IniFile(missing).createIfMissing();
    bench.load(missing, std::nullopt); // target dialog cancelled
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(bench.log().isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
