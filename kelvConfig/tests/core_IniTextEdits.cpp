// Many writes in one pass over a file (IniText::withValues) end as the same
// writes one after the other, each on the file the one before left: keys
// replaced in place with their spelling, new keys before the blank lines
// that end their section, new sections at the end in the order first written.
#include "core/files/IniText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Edits = std::vector<IniText::Edit>;

QByteArray oneAfterTheOther(const QByteArray &file, const Edits &edits) {
    QByteArray content = file;
    for (const IniText::Edit &edit : edits)
        content = IniText(content).withValue(edit.section, edit.key, edit.value);
    return content;
}

TEST(IniTextEdits, ManyInOnePassEndAsOneAfterTheOther) {
    struct Case {
        const char *name;
        QByteArray file;
        Edits edits;
        QByteArray expected; // empty: only compared with the writes one by one
    };
    const Case cases[] = {
        {"an empty file", "", {{"A", "k", "1"}, {"B", "j", "2"}, {"A", "l", "3"}}, "[A]\nk=1\nl=3\n[B]\nj=2\n"},
        {"keys of either case and a key written twice",
         "[Sec]\r\nKey=old\r\n",
         {{"sec", "key", "1"}, {"SEC", "new", "2"}, {"sec", "NEW", "3"}},
         "[Sec]\r\nKey=1\r\nnew=3\r\n"},
        {"new keys before the blank lines that end a section",
         "[A]\na=1\n\n\n[B]\nb=1\n  \n",
         {{"A", "x", "1"}, {"B", "y", "2"}, {"A", "z", "3"}, {"C", "w", "4"}, {"B", "b", "5"}},
         "[A]\na=1\nx=1\nz=3\n\n\n[B]\nb=5\ny=2\n  \n[C]\nw=4\n"},
        {"a section of blank lines only", "[A]\n\n[B]\n", {{"A", "k", "1"}, {"B", "k", "2"}}, "[A]\nk=1\n\n[B]\nk=2\n"},
        {"a key into the last section after a new section",
         "[A]\na=1",
         {{"N", "n", "1"}, {"A", "b", "2"}, {"N", "m", "3"}},
         "[A]\na=1\nb=2\n[N]\nn=1\nm=3\n"},
        {"of sections and keys of one name the first counts",
         "[A]\nk=1\nk=2\n[a]\nk=3\n",
         {{"A", "k", "9"}, {"A", "j", "8"}},
         "[A]\nk=9\nk=2\nj=8\n[a]\nk=3\n"},
        {"comments, lines without '=' and a byte order mark",
         "\xEF\xBB\xBF[A]\r\n; k=x\r\nno value\r\n[B]\r\nk=1\r\n",
         {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "no value", "3"}},
         {}},
        {"a file without sections", "k=1\nplain\n", {{"A", "k", "2"}}, "k=1\nplain\n[A]\nk=2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray together = IniText(c.file).withValues(c.edits);
        EXPECT_EQ(together, oneAfterTheOther(c.file, c.edits));
        if (!c.expected.isEmpty())
            EXPECT_EQ(together, c.expected);
    }
}

// A whole configuration save's worth of keys over a file that holds half
// of them: the same bytes as the writes one by one.
TEST(IniTextEdits, AWholeSaveOfKeysEndsAsOneAfterTheOther) {
    QByteArray file = "[Mine]\r\nkept=1\r\n\r\n[Port Config]\r\n";
    for (int i = 1; i <= 40; i += 2)
        file += "Enable_" + QByteArray::number(i) + "=0x0\r\n";
    std::vector<QByteArray> names;
    for (int i = 1; i <= 40; ++i)
        names.push_back("Enable_" + QByteArray::number(i));
    for (int i = 1; i <= 100; ++i)
        names.push_back("VlanId" + QByteArray::number(i));
    Edits edits;
    for (size_t i = 0; i < names.size(); ++i)
        edits.push_back({i < 40 ? QByteArrayView("Port Config") : QByteArrayView("Vlan Config"), names[i],
                         i % 2 ? QByteArrayView("0x1") : QByteArrayView("0x2")});
    EXPECT_EQ(IniText(file).withValues(edits), oneAfterTheOther(file, edits));
}

} // namespace

namespace {

// Whether a write finds the file holding its values already, so that a
// synced file is kept without building its text: never when the edits would
// change a byte, and for a file as this program writes it, whenever they
// would not.
TEST(IniTextEdits, HoldsValuesOnlyWhenTheEditsWouldChangeNoByte) {
    struct Case {
        const char *name;
        QByteArray file;
        Edits edits;
        bool holds;
    };
    const QByteArray saved = "[Port Config]\r\nEnable_1=0x0\r\nTrunk=0x3\r\n\r\n[Vlan Config]\r\nVlanId1=0x7\r\n";
    const Case cases[] = {
        {"every key holds its value",
         saved,
         {{"Port Config", "Enable_1", "0x0"}, {"Port Config", "Trunk", "0x3"}, {"Vlan Config", "VlanId1", "0x7"}},
         true},
        {"names in another case", saved, {{"PORT CONFIG", "trunk", "0x3"}, {"vlan config", "VLANID1", "0x7"}}, true},
        {"a key written twice with its value",
         saved,
         {{"Port Config", "Trunk", "0x3"}, {"Port Config", "Trunk", "0x3"}},
         true},
        {"no edits", saved, {}, true},
        {"an empty file and no edits", "", {}, true},
        {"another value", saved, {{"Port Config", "Trunk", "0x4"}}, false},
        {"a value in another case", saved, {{"Vlan Config", "VlanId1", "0X7"}}, false},
        {"a key the section lacks", saved, {{"Port Config", "Enable_2", "0x0"}}, false},
        {"a section the file lacks", saved, {{"Global Config", "value", "0x0"}}, false},
        {"blanks around '='", "[S]\nk = 1\n", {{"S", "k", "1"}}, false},
        {"blanks before the key", "[S]\n k=1\n", {{"S", "k", "1"}}, false},
        {"blanks after the value", "[S]\nk=1 \n", {{"S", "k", "1"}}, false},
        {"no line end after the last line", "[S]\nk=1", {{"S", "k", "1"}}, false},
        {"a line of other line end", "[S]\r\nk=1\nj=2\r\n", {{"S", "k", "1"}}, false},
        {"a byte order mark", "\xEF\xBB\xBF[S]\nk=1\n", {{"S", "k", "1"}}, false},
        {"a second key of the name differs: the first counts", "[S]\nk=1\nK=2\n", {{"S", "k", "1"}}, true},
        {"the first key of the name differs", "[S]\nk=2\nK=1\n", {{"S", "k", "1"}}, false},
        {"the line after the last key holds a later key of the name",
         "[S]\nk=2\nj=1\nK=1\n",
         {{"S", "j", "1"}, {"S", "k", "1"}},
         false},
        {"keys in another order than the file's",
         "[S]\na=1\nb=2\nc=3\n",
         {{"S", "c", "3"}, {"S", "a", "1"}, {"S", "b", "2"}},
         true},
        {"a second section of the name holds it: the first counts", "[S]\nk=2\n[s]\nk=1\n", {{"S", "k", "1"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IniText text(c.file);
        EXPECT_EQ(text.holdsValues(c.edits), c.holds);
        if (c.holds)
            EXPECT_EQ(text.withValues(c.edits), c.file);
    }
    // What a whole write leaves always holds its edits.
    const Edits edits{{"Port Config", "Trunk", "0x5"}, {"New", "k", "v"}, {"Port Config", "Enable_9", "0x1"}};
    EXPECT_TRUE(IniText(IniText(saved).withValues(edits)).holdsValues(edits));
}

} // namespace
