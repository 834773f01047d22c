// The switch list as the settings file holds it: entries 1..count, whatever
// count says (a huge count must not walk 2^31 keys), and appending to it.
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"
#include "support/ModalDriver.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeSettings(const ScopedWorkingDirectory &dir, const QByteArray &content) {
    QFile file(dir.file("kelv.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList listed() {
    QStringList out;
    for (const SwitchList::Entry &entry : SwitchList::read())
        out << QStringLiteral("%1=%2").arg(entry.number).arg(entry.macText);
    return out;
}

TEST(SwitchListKeys, EntriesOneToCountWhateverCountSays) {
    const struct {
        const char *name;
        QByteArray swdb;
        QStringList expected;
    } cases[] = {
        {"count at the top of int", "count=2147483647\nsw1=A\nsw2=END\nSW3=C\nsw05=E\nsw-1=F\n", {"1=A", "3=C"}},
        {"count beyond the last key", "count=10\nsw10=J\nsw4=D\n", {"4=D", "10=J"}},
        {"keys beyond count", "count=3\nsw1=A\nsw5=E\n", {"1=A"}},
        {"first of two keys of one name", "count=1\nsw1=A\nSW1=B\n", {"1=A"}},
        {"negative count", "count=-4\nsw1=A\n", {}},
        {"no count", "sw1=A\n", {}},
        {"count wrapping to negative", "count=0xFFFFFFFF\nsw1=A\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkingDirectory dir;
        writeSettings(dir, "[SWDB]\n" + c.swdb + "[SYSTEM]\nsw2=X\n");
        EXPECT_EQ(listed(), c.expected);
    }
}

TEST(SwitchListKeys, AppendingToAListWhoseCountCannotGrowEndsAtItsLastEntry) {
    ScopedWorkingDirectory dir;
    writeSettings(dir, "[SWDB]\ncount=2147483647\nsw1=A\nsw3=C\n");
    EXPECT_TRUE(SwitchList::appendIfMissing("D"));
    EXPECT_FALSE(SwitchList::appendIfMissing("A"));
    EXPECT_EQ(listed(), QStringList({"1=A", "3=C", "4=D"}));
    EXPECT_EQ(settingsFile().readInt("SWDB", "count", 0), 4);
}

TEST(SwitchListKeys, AppendingFollowsCount) {
    ScopedWorkingDirectory dir;
    writeSettings(dir, "[SWDB]\ncount=5\nsw1=A\n");
    EXPECT_TRUE(SwitchList::appendIfMissing("F"));
    EXPECT_EQ(listed(), QStringList({"1=A", "6=F"}));
}

} // namespace
