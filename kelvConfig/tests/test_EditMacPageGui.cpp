// The Edit MAC address page offscreen on a fake switch with a fake
// controller, driven through its object names: its controls at start, the
// focus moves of the byte edits, a board programmed and the address
// advanced, the 255 rule and the offsets, each failure with its message and
// log line, the sorted log list and the lines of maclog.ini.
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/ActiveSwitch.h"
#include "pages/EditMac.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"
#include "support/WidgetDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const MacAddress kSwitch = testMac("02:00:00:00:10:01");

// A board with its controller, which takes every byte at once; the page shown.
struct Fixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeClock clock{&network};
    MessageBoxRecorder boxes;
    FakeSwitch &sw = network.add(kSwitch).with(0x0006, 0x0002);
    CEditMac page;

    Fixture() {
        activeSwitch().setIdentity(kSwitch, 0x1234);
        sw.afterWrite = [](FakeSwitch &self, int address, int value) {
            if (address == 0x0408)
                self.setReg(0x0408, value & ~0x08);
        };
        page.show();
    }
    QLineEdit *byte(int number) { return namedChild<QLineEdit>(&page, QString("macByte%1").arg(number)); }
    void type(const QStringList &bytes) {
        for (int i = 0; i < 6; ++i)
            byte(i + 1)->setText(bytes[i]);
    }
    QStringList bytes() {
        QStringList texts;
        for (int i = 1; i <= 6; ++i)
            texts << byte(i)->text();
        return texts;
    }
    void setMac() {
        clickNamed(&page, "setMac");
        page.waitUntilIdle();
    }
    QStringList logList() {
        auto *list = namedChild<QListWidget>(&page, "macLog");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The log file's lines without their date and time, which must lead each.
    QStringList logFile() {
        QFile file(dir.file("maclog.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString content = QString::fromLocal8Bit(file.readAll());
        EXPECT_TRUE(content.isEmpty() || content.endsWith('\n'));
        QStringList lines;
        static const QRegularExpression stamp("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} ");
        for (QString line : content.split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            lines << line.remove(stamp);
        }
        return lines;
    }
};

TEST(EditMacPage, ControlsAtStartAndNothingReadWhenShown) {
    Fixture f;
    EXPECT_EQ(f.page.caption(), "Edit MAC address");
    auto *offset = namedChild<QComboBox>(&f.page, "macOffset");
    QStringList items;
    for (int i = 0; i < offset->count(); ++i)
        items << offset->itemText(i);
    EXPECT_EQ(items, (QStringList{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(offset->currentText(), "0");
    auto *increment = namedChild<QLineEdit>(&f.page, "macIncrement");
    EXPECT_EQ(increment->text(), "1");
    EXPECT_EQ(increment->maxLength(), 2);
    QTest::keyClicks(increment, "a7x"); // digits only
    EXPECT_EQ(increment->text(), "17");
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(f.byte(i)->text().isEmpty());
        EXPECT_EQ(f.byte(i)->maxLength(), 2);
        EXPECT_EQ(f.byte(i)->accessibleName(), QString("New MAC address byte %1").arg(i));
    }
    EXPECT_TRUE(f.logList().isEmpty());
    EXPECT_TRUE(f.network.log().isEmpty());
}

TEST(EditMacPage, AFullByteMovesTheFocusOn) {
    struct Case {
        int byte;
        const char *typed;
        int focusedAfter; // byte edit with the focus afterwards
    };
    const Case cases[] = {{1, "0a", 2}, {1, "0g", 1}, {2, "0g", 3}, {5, "zz", 6}, {6, "12", 6}, {3, "1", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.byte) + " " + c.typed);
        Fixture f;
        f.page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));
        f.byte(c.byte)->setFocus();
        QTest::keyClicks(f.byte(c.byte), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), f.byte(c.focusedAfter));
    }
}

TEST(EditMacPage, ABoardIsProgrammedTheAddressAdvancesAndEveryAttemptIsLogged) {
    Fixture f;
    f.type({"02", "10", "2a", "30", "40", "02"});
    f.setMac();
    QStringList log{"read 0x0006 -> 0x0002"};
    const int bytes[] = {0x02, 0x10, 0x2a, 0x30, 0x40, 0x02};
    for (int i = 0; i < 6; ++i)
        log << QString::asprintf("write 0x0408 = 0x%04X", bytes[i] << 8 | 0x08 | i)
            << QString::asprintf("read 0x0408 -> 0x%04X", bytes[i] << 8 | i);
    EXPECT_EQ(f.network.log(), log);
    EXPECT_EQ(f.boxes.texts(), (QStringList{"set MAC success!!", "Please put the next board to set MAC address"}));
    for (const MessageBoxRequest &box : f.boxes.shown()) {
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
    EXPECT_EQ(f.bytes(), (QStringList{"02", "10", "2a", "30", "40", "3"}));

    // The next board gets the advanced address; then one typed by hand that
    // sorts before both lines in the list.
    f.setMac();
    f.type({"2", "10", "2a", "30", "40", "1"});
    f.setMac();
    EXPECT_EQ(f.bytes(), (QStringList{"2", "10", "2a", "30", "40", "2"}));
    EXPECT_EQ(f.logList(),
              (QStringList{"set MAC address 02:10:2a:30:40:01 Success!!", "set MAC address 02:10:2a:30:40:02 Success!!",
                           "set MAC address 02:10:2a:30:40:03 Success!!"}));
    EXPECT_EQ(f.logFile(),
              (QStringList{"set MAC address 02:10:2a:30:40:02 Success!!", "set MAC address 02:10:2a:30:40:03 Success!!",
                           "set MAC address 02:10:2a:30:40:01 Success!!"}))
        << "the file in the order of the attempts";
}

TEST(EditMacPage, TheIncrementStaysBelow255InTheChosenByte) {
    struct Case {
        const char *name;
        int offset;
        QString increment;
        QStringList before;
        QStringList after;
        bool refused;
    };
    const Case cases[] = {
        {"fd + 1", 0, "1", {"02", "10", "2a", "30", "40", "fd"}, {"02", "10", "2a", "30", "40", "fe"}, false},
        {"fe + 1", 0, "1", {"02", "10", "2a", "30", "40", "fe"}, {"02", "10", "2a", "30", "40", "fe"}, true},
        {"offset 5", 5, "1", {"02", "10", "2a", "30", "40", "01"}, {"3", "10", "2a", "30", "40", "01"}, false},
        {"offset 2, 16", 2, "16", {"02", "10", "2a", "30", "40", "01"}, {"02", "10", "2a", "40", "40", "01"}, false},
        {"no increment", 0, "", {"02", "10", "2a", "30", "40", "01"}, {"02", "10", "2a", "30", "40", "1"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.type(c.before);
        namedChild<QComboBox>(&f.page, "macOffset")->setCurrentIndex(c.offset);
        namedChild<QLineEdit>(&f.page, "macIncrement")->setText(c.increment);
        f.setMac();
        EXPECT_EQ(f.bytes(), c.after);
        QStringList expected{"set MAC success!!", "Please put the next board to set MAC address"};
        if (c.refused)
            expected << "The increment exceed range!!";
        EXPECT_EQ(f.boxes.texts(), expected);
        if (c.refused) {
            EXPECT_EQ(f.boxes.shown().last().caption, "");
            EXPECT_EQ(f.boxes.shown().last().icon, QMessageBox::Warning);
        }
        const QString programmed = "set MAC address " + c.before.join(':') + " Success!!";
        EXPECT_EQ(f.logList(), QStringList{programmed}) << "the address just programmed is logged";
        EXPECT_EQ(f.logFile(), QStringList{programmed});
    }
}

TEST(EditMacPage, FailuresShowTheirMessageAndLogWhatWasHandedOver) {
    struct Case {
        const char *name;
        QStringList bytes;
        std::function<void(Fixture &)> setUp;
        QString text;
        QString caption;
        QStringList log;
        QString logged; // empty: nothing logged
    };
    const QStringList good{"02", "10", "2a", "30", "40", "01"};
    const Case cases[] = {
        {"bad byte text",
         {"02", "1g", "2a", "30", "40", "01"},
         [](Fixture &) {},
         "Byte 2 of the new MAC address must be one or two hexadecimal digits (0-9, a-f or A-F). Nothing was written.",
         "set MAC error",
         {},
         ""},
        {"empty byte",
         {"02", "10", "2a", "30", "40", ""},
         [](Fixture &) {},
         "Byte 6 of the new MAC address must be one or two hexadecimal digits (0-9, a-f or A-F). Nothing was written.",
         "set MAC error",
         {},
         ""},
        {"no controller",
         good,
         [](Fixture &f) { f.sw.setReg(0x0006, 0x0001); },
         "Because 8051 does'nt exist!! Can'nt change MAC address",
         "error",
         {"read 0x0006 -> 0x0001"},
         ""},
        {"system read fails",
         good,
         [](Fixture &f) { f.sw.failOn(RegisterOp::Read, 0x0006); },
         "Get register error",
         "set MAC error",
         {"read 0x0006 failed"},
         ""},
        {"hand-over fails",
         good,
         [](Fixture &f) { f.sw.failOn(RegisterOp::Write, 0x0408); },
         "Set MAC error",
         "",
         {"read 0x0006 -> 0x0002", "write 0x0408 = 0x0208 failed"},
         "set MAC address 02:10:2a:30:40:01 error - set register failed!!"},
        {"mailbox read fails",
         good,
         [](Fixture &f) { f.sw.failOn(RegisterOp::Read, 0x0408); },
         "Get register error",
         "set MAC error",
         {"read 0x0006 -> 0x0002", "write 0x0408 = 0x0208", "read 0x0408 failed"},
         "set MAC address 02:10:2a:30:40:01 error - get register failed!!"},
        {"controller never takes the byte",
         good,
         [](Fixture &f) { f.sw.afterWrite = nullptr; },
         "Get register error",
         "time out",
         {},
         "set MAC address 02:10:2a:30:40:01 error - time out!!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setUp(f);
        f.type(c.bytes);
        f.setMac();
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text, c.text);
        EXPECT_EQ(f.boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(f.boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(f.boxes.shown()[0].buttons, QMessageBox::Ok);
        if (!c.log.isEmpty() || c.bytes != good)
            EXPECT_EQ(f.network.log(), c.log);
        EXPECT_EQ(f.logList(), c.logged.isEmpty() ? QStringList{} : QStringList{c.logged});
        EXPECT_EQ(f.logFile(), c.logged.isEmpty() ? QStringList{} : QStringList{c.logged});
        EXPECT_EQ(f.bytes(), c.bytes) << "a failed attempt keeps the address";
        EXPECT_TRUE(namedChild<QPushButton>(&f.page, "setMac")->isEnabled());
    }
}

TEST(EditMacPage, WorksBeforeAnySwitchIsDiscovered) {
    Fixture f;
    ASSERT_EQ(DiscoveredSwitchCount.load(), 0);
    f.type({"02", "10", "2a", "30", "40", "01"});
    f.setMac();
    EXPECT_EQ(f.logList(), QStringList{"set MAC address 02:10:2a:30:40:01 Success!!"});
}

} // namespace
