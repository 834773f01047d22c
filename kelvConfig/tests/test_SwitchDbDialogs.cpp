// The switch database dialogs against a settings file in a temporary
// working directory: key conversions, what opening, Add, Edit, Delete and
// closing write, and the Setting Active Switch dialog with nothing discovered.
#include "dialogs/EditDB.h"
#include "core/files/IniFile.h"
#include "core/base/ProgramState.h"
#include "dialogs/SetSwitchDlg.h"
#include "core/files/Settings.h"
#include "dialogs/SwitchDB.h"
#include "core/files/SwitchList.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ParseKeyText, ConvertsLikeTheStandardStringToLong) {
    struct Case {
        const char *text;
        long value;
    };
    const Case cases[] = {
        {"0x1f", 31},
        {"31", 31},
        {"0X1f", 0},
        {"", 0},
        {"0x", 0},
        {"  12", 12},
        {"-1", -1},
        {"+7", 7},
        {"12ab", 12},
        {"0xFFFF", 0xFFFF},
        {"0x10000", 0x10000},
        {"1f", 1},
        {" 0x10", 0},
        {"99999999999999999999", LONG_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseKeyText(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_TRUE(isValidAuthKey(0));
    EXPECT_TRUE(isValidAuthKey(0xFFFF));
    EXPECT_FALSE(isValidAuthKey(-1));
    EXPECT_FALSE(isValidAuthKey(0x10000));
    EXPECT_EQ(authKeyText(4660), "0x1234");
    EXPECT_EQ(authKeyText(0xabc), "0xABC");
}

class SwitchDbDialogs : public ::testing::Test {
protected:
    QString read(const QString &section, const QString &key) const {
        return settingsFile().readString(section, key, QStringLiteral("<missing>"));
    }
    void write(const QString &section, const QString &key, const QString &value) const {
        settingsFile().writeString(section, key, value);
    }
    static QStringList rowTexts(QTreeWidget *list, int row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2)};
    }
    // Answers the next record editor with the three texts and OK.
    static void answerEditor(const QString &name, const QString &mac, const QString &key) {
        onNextModal([=](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("switchName"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("switchMac"))->setText(mac);
            dialog->findChild<QLineEdit *>(QStringLiteral("switchKey"))->setText(key);
            static_cast<QDialog *>(dialog)->accept();
        });
    }

    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
};

TEST_F(SwitchDbDialogs, EditorRefusesKeysOutsideSixteenBitsAndStaysOpen) {
    SwitchRecordTexts record{"old", "01:02:03:04:05:06", "0x1"};
    CEditDB editor(record);
    editor.show();
    auto *key = editor.findChild<QLineEdit *>(QStringLiteral("switchKey"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(), "0x1");

    for (const char *bad : {"0x10000", "-1", "65536"}) {
        key->setText(QString::fromLatin1(bad));
        editor.accept();
        EXPECT_TRUE(editor.isVisible()) << bad;
    }
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text, "Authentication Key error");
    EXPECT_EQ(boxes.shown()[0].caption, "");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(record.name, "old"); // nothing copied while refused

    key->setText(QStringLiteral("0X1f")); // upper-case X: decimal, reads 0, accepted
    editor.findChild<QLineEdit *>(QStringLiteral("switchName"))->setText(QStringLiteral("new"));
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(record.name, "new");
    EXPECT_EQ(record.keyText, "0X1f");
}

TEST_F(SwitchDbDialogs, EditorCancelEmptiesTheRecord) {
    SwitchRecordTexts record{"name", "01:02:03:04:05:06", "0x1"};
    CEditDB editor(record);
    editor.reject();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_TRUE(record.name.isEmpty() && record.macText.isEmpty() && record.keyText.isEmpty());
}

TEST_F(SwitchDbDialogs, OpeningListsTheEntriesAndNamesTheUnnamed) {
    write(Ini::SwitchDb, "count", "3");
    write(Ini::SwitchDb, "sw1", "0A:00:00:00:00:01");
    write(Ini::SwitchDb, "sw2", "END");
    write(Ini::SwitchDb, "sw3", "0A:00:00:00:00:03");
    write(Ini::SwitchDb, "sw4", "0A:00:00:00:00:04"); // beyond count
    write(Ini::System, "0A:00:00:00:00:01", "core");
    write(Ini::Auth, "0A:00:00:00:00:01", "31");

    CSwitchDB dialog;
    QTreeWidget *list = dialog.list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(rowTexts(list, 0), QStringList({"core", "0A:00:00:00:00:01", "0x1F"}));
    EXPECT_EQ(rowTexts(list, 1), QStringList({"SWITCH3", "0A:00:00:00:00:03", authKeyText(defaultAuthKey())}));
    EXPECT_EQ(read(Ini::System, "0A:00:00:00:00:03"), "SWITCH3"); // written at once
}

TEST_F(SwitchDbDialogs, AddFormatsTheKeyEditKeepsItAsTypedAndCloseWritesTheRows) {
    CSwitchDB dialog;
    QTreeWidget *list = dialog.list();

    answerEditor("a", "0a:00:00:00:00:01", "4660"); // lower-case MAC stays as typed
    dialog.OnAdd();
    answerEditor("b", "0A:00:00:00:00:02", "0X1f");
    dialog.OnAdd();
    answerEditor("", "", "");
    dialog.OnAdd(); // all empty: nothing added
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(rowTexts(list, 0), QStringList({"a", "0a:00:00:00:00:01", "0x1234"}));
    EXPECT_EQ(rowTexts(list, 1), QStringList({"b", "0A:00:00:00:00:02", "0x0"}));

    list->clearSelection();
    dialog.OnEdit(); // nothing selected: no editor, nothing changes
    list->topLevelItem(1)->setSelected(true);
    answerEditor("b2", "0A:00:00:00:00:02", "4660");
    dialog.OnEdit();
    EXPECT_EQ(rowTexts(list, 1), QStringList({"b2", "0A:00:00:00:00:02", "4660"}));

    dialog.reject(); // E&xit and Escape close this way
    EXPECT_EQ(read(Ini::SwitchDb, "count"), "2");
    EXPECT_EQ(read(Ini::SwitchDb, "sw1"), "0a:00:00:00:00:01");
    EXPECT_EQ(read(Ini::SwitchDb, "sw2"), "0A:00:00:00:00:02");
    EXPECT_EQ(read(Ini::System, "0A:00:00:00:00:02"), "b2");
    EXPECT_EQ(read(Ini::Auth, "0a:00:00:00:00:01"), "0x1234");
    EXPECT_EQ(read(Ini::Auth, "0A:00:00:00:00:02"), "4660");
    // Both key forms read back as the same number.
    EXPECT_EQ(authKeyOf("0a:00:00:00:00:01"), authKeyOf("0A:00:00:00:00:02"));
}

TEST_F(SwitchDbDialogs, DeleteEmptiesNameAndKeyAndSelectsTheNextRow) {
    write(Ini::SwitchDb, "count", "3");
    for (int i = 1; i <= 3; ++i) {
        write(Ini::SwitchDb, QStringLiteral("sw%1").arg(i), QStringLiteral("0A:00:00:00:00:0%1").arg(i));
        write(Ini::System, QStringLiteral("0A:00:00:00:00:0%1").arg(i), QStringLiteral("s%1").arg(i));
    }
    CSwitchDB dialog;
    dialog.show();
    QTreeWidget *list = dialog.list();
    dialog.OnDelete(); // nothing selected
    ASSERT_EQ(list->topLevelItemCount(), 3);

    list->topLevelItem(1)->setSelected(true);
    dialog.OnDelete();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(read(Ini::System, "0A:00:00:00:00:02"), ""); // the key stays, empty
    EXPECT_EQ(read(Ini::Auth, "0A:00:00:00:00:02"), "");
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    EXPECT_EQ(list->topLevelItem(1)->text(1), "0A:00:00:00:00:03");

    dialog.OnDelete(); // the last row: nothing left to select
    EXPECT_TRUE(list->selectedItems().isEmpty());
    dialog.OnDelete(); // nothing selected any more
    list->topLevelItem(0)->setSelected(true);
    dialog.OnDelete();
    EXPECT_EQ(list->topLevelItemCount(), 0);

    dialog.close(); // the close box saves too
    EXPECT_EQ(read(Ini::SwitchDb, "count"), "0");
    EXPECT_EQ(read(Ini::SwitchDb, "sw1"), "0A:00:00:00:00:01"); // left in the file
    EXPECT_TRUE(SwitchList::read().isEmpty());
}

TEST_F(SwitchDbDialogs, SetActiveSwitchWithNothingDiscoveredChoosesNoLoadTarget) {
    CSetSwitchDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.switches()->count(), 0);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.loadTarget());
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.loadTarget());
}

} // namespace
