// The Fault Information and Device Reset pages offscreen on fake switches,
// driven through their object names: what a fill shows under several port
// layouts, that its failures are silent and the loop boxes only show, when
// activation re-reads; the restart with each answer of its two questions,
// the save before it, and the texts of its failures.
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "mainwindow/PageTree.h"
#include "pages/EditMac.h"
#include "pages/page_ScriptDiag.h"
#include "pages/propDiag_DeviceReset.h"
#include "pages/propDiag_Fault.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WidgetDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

const MacAddress kActive = testMac("02:00:00:00:10:01");
const MacAddress kOther = testMac("02:00:00:00:10:02");
constexpr int kKey = 0x1234;

// Two fake switches, the first one active with the given port layout.
struct PageFixture {
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeClock clock{&network};
    MessageBoxRecorder boxes;
    FakeSwitch &active = network.add(kActive);
    FakeSwitch &other = network.add(kOther);

    explicit PageFixture(PortLayout layout = {0, 26}) {
        activeSwitch().setIdentity(kActive, kKey);
        activeSwitch().setPortLayout(layout);
        DiscoveredSwitchCount = 2;
    }
    QStringList log(const MacAddress &mac) const {
        QStringList lines;
        for (const QString &line : network.log())
            lines << QString(line).remove(" @" + mac.text());
        return lines;
    }
};

// ---- The Diagnostics tab -----------------------------------------------------

TEST(DiagnosticsPages, ThePageTreeBuildsAllFourTheLastOnlyWithEditMac) {
    ProgramStateGuard state;
    const std::map<QString, std::function<bool(PropertyPage *)>> classOf{
        {"Fault Information", [](PropertyPage *p) { return dynamic_cast<CpropDiag_Fault *>(p) != nullptr; }},
        {"Device Reset", [](PropertyPage *p) { return dynamic_cast<CpropDiag_DeviceReset *>(p) != nullptr; }},
        {"Script", [](PropertyPage *p) { return dynamic_cast<Cpage_ScriptDiag *>(p) != nullptr; }},
        {"Edit MAC address", [](PropertyPage *p) { return dynamic_cast<CEditMac *>(p) != nullptr; }},
    };
    QStringList built;
    for (const PageSpec &spec : pageTree()) {
        if (spec.group != PageSpec::Diagnostics)
            continue;
        std::unique_ptr<PropertyPage> page(createPage(spec));
        EXPECT_EQ(page->caption(), spec.caption);
        ASSERT_TRUE(classOf.count(spec.caption)) << spec.caption.toStdString();
        EXPECT_TRUE(classOf.at(spec.caption)(page.get())) << spec.caption.toStdString();
        EXPECT_EQ(spec.onlyWithEditMac, spec.caption == "Edit MAC address");
        built << spec.caption;
    }
    EXPECT_EQ(built, (QStringList{"Fault Information", "Device Reset", "Script", "Edit MAC address"}));
}

// ---- Fault Information ------------------------------------------------------

struct FaultView {
    QStringList fields; // trunk test, loop test, GigaPHY1, GigaPHY2
    QStringList warnings;
    QStringList ticked;
    bool gigabitBoxesEnabled = true;
    friend bool operator==(const FaultView &, const FaultView &) = default;
};

void PrintTo(const FaultView &view, std::ostream *out) {
    *out << view.fields.join(",").toStdString() << " | " << view.warnings.join(",").toStdString() << " | "
         << view.ticked.join(",").toStdString() << " | G1/G2 " << (view.gigabitBoxesEnabled ? "enabled" : "disabled");
}

FaultView viewOf(QWidget *page) {
    FaultView view;
    for (const char *name : {"trunkPortFaultTest", "networkLoopFaultTest", "gigaPhy1", "gigaPhy2"})
        view.fields << namedChild<QLineEdit>(page, name)->text();
    auto *list = namedChild<QListWidget>(page, "trunkGroupWarnings");
    for (int i = 0; i < list->count(); ++i)
        view.warnings << list->item(i)->text();
    for (QCheckBox *box : page->findChildren<QCheckBox *>())
        if (box->isChecked())
            view.ticked << box->text();
    view.gigabitBoxesEnabled = namedChild<QCheckBox>(page, "loopPort_G1")->isEnabled() &&
                               namedChild<QCheckBox>(page, "loopPort_G2")->isEnabled();
    return view;
}

TEST(FaultPage, ShowsTheFaultRegistersUnderEachPortLayout) {
    struct Case {
        const char *name;
        PortLayout layout;
        int status;
        int loops;
        FaultView view;
    };
    const Case cases[] = {
        {"no fault, 26 ports",
         {0, 26},
         0x0000,
         0x03000004,
         {{"Pass", "Pass", "Exist", "Exist"}, {"none"}, {"port3", "G1", "G2"}, true}},
        // Neighbours swapped: chip port 0 is port 2; on 24 ports G1 and G2 are off and never ticked.
        {"24 ports, swapped",
         {1, 24},
         0x0034,
         0x03000001,
         {{"Pass", "Fail", "Exist", "Not exist"}, {"Link warning {port 2,1}"}, {"port2"}, false}},
        {"everything, even chip ports first",
         {2, 26},
         0x1FFE,
         0x00000002,
         {{"Fail", "Fail", "Not exist", "Not exist"},
          {"Link warning {port 1,13}", "Link warning {port 2,14}", "Link warning {port 3,15,4,16}",
           "Link warning {port 5,17,6,18}", "Link warning {port 7,19,8,20}", "Link warning {port 9,21,10,22}",
           "Link warning {port 11,23,12,24}", "Link warning {port G1,G2}"},
          {"port13"},
          true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f(c.layout);
        f.active.with(0x0102, c.status).with(0x0101, c.loops);
        CpropDiag_Fault page;
        EXPECT_EQ(page.caption(), "Fault Information");
        page.show();
        EXPECT_EQ(viewOf(&page), c.view);
        EXPECT_EQ(f.log(kActive), (QStringList{QString::asprintf("read 0x0102 -> 0x%04X", c.status),
                                               QString::asprintf("read 0x0101 -> 0x%04X", c.loops)}));
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
}

TEST(FaultPage, LoopBoxesOnlyShowWhatTheSwitchFound) {
    PageFixture f;
    f.active.with(0x0101, 0x0001);
    CpropDiag_Fault page;
    page.show();
    clickNamed(&page, "loopPort_port1");
    clickNamed(&page, "loopPort_port2");
    EXPECT_EQ(viewOf(&page).ticked, QStringList{"port1"});
    EXPECT_EQ(namedChild<QCheckBox>(&page, "loopPort_port1")->accessibleName(), "Loop Port Detected: port1");
    EXPECT_EQ(namedChild<QLineEdit>(&page, "gigaPhy1")->accessibleName(), "GigaPHY1");
}

TEST(FaultPage, FailedReadsAreSilentAndKeepWhatWasShown) {
    PageFixture f;
    f.active.with(0x0102, 0x0024).with(0x0101, 0x0001);
    CpropDiag_Fault page;
    page.show();
    const FaultView first = viewOf(&page);
    EXPECT_EQ(first.fields, (QStringList{"Pass", "Fail", "Exist", "Exist"}));

    // 0x0102 fails: fields and list stay, the loop boxes are still read.
    f.active.with(0x0102, 0x0000).with(0x0101, 0x0002);
    f.active.failOn(RegisterOp::Read, 0x0102);
    f.network.clearLog();
    clickNamed(&page, "faultRefresh");
    EXPECT_EQ(f.log(kActive), (QStringList{"read 0x0102 failed", "read 0x0101 -> 0x0002"}));
    EXPECT_EQ(viewOf(&page), (FaultView{first.fields, first.warnings, {"port2"}, true}));

    // 0x0101 fails: the boxes stay.
    f.active.failOn(RegisterOp::Read, 0x0101);
    clickNamed(&page, "faultRefresh");
    EXPECT_EQ(viewOf(&page), (FaultView{{"Pass", "Pass", "Exist", "Exist"}, {"none"}, {"port2"}, true}));
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(FaultPage, ReadsAgainOnlyForAnotherSwitchAndNothingWithoutSwitches) {
    PageFixture f;
    f.other.with(0x0102, 0x0008);
    CpropDiag_Fault page;
    page.show();
    f.network.clearLog();
    page.activateAgain();
    EXPECT_TRUE(f.network.log().isEmpty());
    activeSwitch().setIdentity(kOther, kKey);
    page.activateAgain();
    EXPECT_EQ(f.log(kOther), (QStringList{"read 0x0102 -> 0x0008", "read 0x0101 -> 0x0000"}));
    EXPECT_EQ(namedChild<QLineEdit>(&page, "gigaPhy1")->text(), "Not exist");

    DiscoveredSwitchCount = 0;
    f.network.clearLog();
    clickNamed(&page, "faultRefresh");
    EXPECT_TRUE(f.network.log().isEmpty());
}

// ---- Device Reset -----------------------------------------------------------

// What the question showed and how it was answered.
struct Question {
    QString objectName;
    QString caption;
    QString text;
    bool yesIsDefault = false;
};

// Answers the next modal dialog with `answer` ("yesButton", "noButton",
// "escape" or "close") and records it.
void answerNextQuestion(Question &seen, const QString &answer) {
    onNextModal([&seen, answer](QWidget *dialog) {
        seen.objectName = dialog->objectName();
        seen.caption = dialog->windowTitle();
        seen.text = dialog->findChild<QLabel *>("question")->text();
        seen.yesIsDefault = dialog->findChild<QPushButton *>("yesButton")->isDefault();
        if (answer == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (answer == "close")
            dialog->close();
        else
            dialog->findChild<QPushButton *>(answer)->click();
    });
}

const Question kSaveQuestion{"restartSaveQuestion", "Device Reset", "Save to hardware before restart your switch?",
                             true};
const Question kFactoryQuestion{"factoryDefaultsQuestion", "Device Reset",
                                "It will reset the system to factory defaults, are you sure?", true};

TEST(DeviceResetPage, RestartsAfterTheAnswerWithTheValueReadPlusTheRestartBit) {
    struct Case {
        const char *name;
        int system;
        QString answer;
        Question question;
        QStringList log;
        QStringList messages;
    };
    const Case cases[] = {
        // With a controller, Yes saves to the switch's memory first.
        {"controller, Yes",
         0x0002,
         "yesButton",
         kSaveQuestion,
         {"read 0x0006 -> 0x0002", "read 0x0006 -> 0x0002", "write 0x0006 = 0x0006", "wait 1000 ms",
          "read 0x0006 -> 0x0002", "write 0x0000 = 0x0002", "wait 5000 ms"},
         {"Save to hardware success", "Restart OK!!"}},
        {"controller, No", 0x0002, "noButton", kSaveQuestion, {"read 0x0006 -> 0x0002"}, {}},
        {"controller, Escape", 0x0002, "escape", kSaveQuestion, {"read 0x0006 -> 0x0002"}, {}},
        {"no controller, Yes",
         0x0001,
         "yesButton",
         kFactoryQuestion,
         {"read 0x0006 -> 0x0001", "write 0x0000 = 0x0003", "wait 5000 ms"},
         {"Restart OK!!"}},
        {"no controller, No", 0x0001, "noButton", kFactoryQuestion, {"read 0x0006 -> 0x0001"}, {}},
        {"nothing set, Yes",
         0x0000,
         "yesButton",
         kFactoryQuestion,
         {"read 0x0006 -> 0x0000", "write 0x0000 = 0x0002", "wait 5000 ms"},
         {"Restart OK!!"}},
        {"nothing set, No", 0x0000, "noButton", kFactoryQuestion, {"read 0x0006 -> 0x0000"}, {}},
        {"no controller, close box", 0x0000, "close", kFactoryQuestion, {"read 0x0006 -> 0x0000"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        f.active.setReg(0x0006, c.system);
        // The controller stores the configuration at once.
        f.active.afterWrite = [](FakeSwitch &sw, int address, int value) {
            if (address == 0x0006)
                sw.setReg(0x0006, value & ~0x0004);
        };
        CpropDiag_DeviceReset page;
        EXPECT_EQ(page.caption(), "Device Reset");
        page.show();
        EXPECT_TRUE(f.network.log().isEmpty()) << "nothing is read when the page is shown";
        Question seen;
        answerNextQuestion(seen, c.answer);
        clickNamed(&page, "restartSwitch");
        EXPECT_EQ(seen.objectName, c.question.objectName);
        EXPECT_EQ(seen.caption, c.question.caption);
        EXPECT_EQ(seen.text, c.question.text);
        EXPECT_TRUE(seen.yesIsDefault);
        EXPECT_EQ(f.log(kActive), c.log);
        EXPECT_EQ(f.boxes.texts(), c.messages);
        if (!c.messages.isEmpty()) {
            const MessageBoxRequest &restarted = f.boxes.shown().last();
            EXPECT_EQ(restarted.caption, "Success");
            EXPECT_EQ(restarted.icon, QMessageBox::NoIcon);
            EXPECT_EQ(restarted.buttons, QMessageBox::Ok);
        }
    }
}

TEST(DeviceResetPage, FailuresAreToldWithEmptyCaptionsAndNothingWithoutSwitches) {
    struct Case {
        RegisterOp op;
        int reg;
        QStringList log;
        QString text;
    };
    const Case cases[] = {
        {RegisterOp::Read, 0x0006, {"read 0x0006 failed"}, "get register error"},
        {RegisterOp::Write, 0x0000, {"read 0x0006 -> 0x0001", "write 0x0000 = 0x0003 failed"}, "Restart error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PageFixture f;
        f.active.setReg(0x0006, 0x0001);
        f.active.failOn(c.op, c.reg);
        CpropDiag_DeviceReset page;
        page.show();
        if (c.op == RegisterOp::Write) {
            Question seen;
            answerNextQuestion(seen, "yesButton");
        }
        clickNamed(&page, "restartSwitch");
        EXPECT_EQ(f.log(kActive), c.log);
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text, c.text);
        EXPECT_EQ(f.boxes.shown()[0].caption, "");
        EXPECT_EQ(f.boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(f.boxes.shown()[0].buttons, QMessageBox::Ok);
    }

    PageFixture f;
    DiscoveredSwitchCount = 0;
    CpropDiag_DeviceReset page;
    page.show();
    clickNamed(&page, "restartSwitch");
    EXPECT_TRUE(f.network.log().isEmpty());
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

} // namespace
