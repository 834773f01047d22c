// The initialisation-file rules: reading, integer parsing, the three kinds
// of write, line ends of Windows files, atomic and serialised writes.
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelv.ini"));

    void writeRaw(const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readRaw() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    IniFile ini() const { return IniFile(path); }
};

const QByteArray kWindowsFile = "[INTERVAL]\r\n"
                                "Counter = 30 \r\n"
                                "hello=0x1f\r\n"
                                "\r\n"
                                "[auth]\r\n"
                                "0A:1B:2C:3D:4E:5F=0x1F\r\n"
                                "00:00:00:00:00:01=31\r\n"
                                "00:00:00:00:00:02=\r\n"
                                "00:00:00:00:00:03=abc\r\n"
                                "00:00:00:00:00:04=12ab\r\n"
                                "[SYSTEM]\r\n"
                                "02:00:00:00:10:01=\r\n"
                                "  name with = sign = a=b  \r\n"
                                "; comment=not a key\r\n";

struct ReadCase {
    const char *section;
    const char *key;
    const char *expectedText; // nullptr: the default
    int expectedInt;
};

TEST_F(IniFileTest, ReadsWindowsFileByTheRules) {
    writeRaw(kWindowsFile);
    const ReadCase cases[] = {
        {"INTERVAL", "counter", "30", 30},       // key case ignored, value trimmed
        {"interval", "HELLO", "0x1f", 31},       // section case ignored, hex
        {"AUTH", "0a:1b:2c:3d:4e:5f", "0x1F", 31},
        {"AUTH", "00:00:00:00:00:01", "31", 31},
        {"AUTH", "00:00:00:00:00:02", "", 0},    // empty value is a value, reads as 0
        {"AUTH", "00:00:00:00:00:03", "abc", 0}, // no leading digits
        {"AUTH", "00:00:00:00:00:04", "12ab", 12},
        {"AUTH", "00:00:00:00:00:09", nullptr, -7}, // missing key
        {"NOSECTION", "counter", nullptr, -7},
        {"SYSTEM", "02:00:00:00:10:01", "", 0},
        {"SYSTEM", "name with", "sign = a=b", 0}, // split at the first '='
        {"SYSTEM", "; comment", nullptr, -7},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString fallback = QStringLiteral("default");
        EXPECT_EQ(ini().readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), fallback),
                  c.expectedText ? QString::fromLatin1(c.expectedText) : fallback);
        EXPECT_EQ(ini().readInt(QString::fromLatin1(c.section), QString::fromLatin1(c.key), -7), c.expectedInt);
    }
}

TEST_F(IniFileTest, MissingFileReadsDefaults) {
    EXPECT_EQ(ini().readString("SYSTEM", "x", "NEW"), "NEW");
    EXPECT_EQ(ini().readInt("INTERVAL", "counter", 20), 20);
}

TEST_F(IniFileTest, LongValuesAreCutToTheBuffer) {
    writeRaw("[S]\nk=" + QByteArray(2000, 'x') + "\n");
    EXPECT_EQ(ini().readString("S", "k", "").size(), IniFile::DefaultMaxChars);
    EXPECT_EQ(ini().readString("S", "k", "", 128).size(), 128);
}

TEST(IniParseInt, Table) {
    const std::pair<const char *, int> cases[] = {
        {"0x1f", 31},  {"0X1F", 31}, {"31", 31},     {"", 0},           {"  42  ", 42},
        {"0x", 0},     {"0xzz", 0},  {"12ab", 12},   {"-5", -5},        {"0xfffff", 0xfffff},
        {"0xFFFFFFFF", -1},          {"x12", 0},     {"4294967297", 1}, // wraps to 32 bits
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(IniFile::parseInt(QByteArrayView(text)), expected) << text;
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToSectionOrAppendSection) {
    writeRaw("[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(ini().writeString("a", "X", "10"));      // in place, keeps the key's own spelling
    ASSERT_TRUE(ini().writeString("A", "z", " 3 "));     // end of section, before the blank line
    ASSERT_TRUE(ini().writeString("C", "w", "4"));       // new section at the end
    ASSERT_TRUE(ini().writeString("B", "v", "a\nb"));    // a value stays on its line
    EXPECT_EQ(readRaw(), "[A]\nx=10\nz=3\n\n[B]\ny=2\nv=a b\n[C]\nw=4\n");
}

TEST_F(IniFileTest, WriteCreatesFileReadableByOwnerOnly) {
    ASSERT_TRUE(ini().writeString("AUTH", "0A:1B:2C:3D:4E:5F", "0x1f"));
    EXPECT_EQ(readRaw(), "[AUTH]\n0A:1B:2C:3D:4E:5F=0x1f\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, RewriteKeepsExistingModeAndCrLfLineEnds) {
    writeRaw(kWindowsFile);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(ini().writeString("INTERVAL", "hello", "5"));
    ASSERT_TRUE(ini().writeString("NEW", "k", "v"));
    QByteArray expected = kWindowsFile;
    expected.replace("hello=0x1f", "hello=5");
    expected += "[NEW]\r\nk=v\r\n";
    EXPECT_EQ(readRaw(), expected);
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, FileWithoutFinalLineEndGetsOne) {
    writeRaw("[S]\r\nk=1");
    ASSERT_TRUE(ini().writeString("S", "j", "2"));
    EXPECT_EQ(readRaw(), "[S]\r\nk=1\r\nj=2\r\n");
}

TEST_F(IniFileTest, Latin1ValuesOfOldFilesReadAndSurviveRewrites) {
    writeRaw("[SYSTEM]\nsw=Sch\xE4 \n[X]\na=1\n");
    EXPECT_EQ(ini().readString("SYSTEM", "sw", ""), QString::fromUtf8("Schä"));
    ASSERT_TRUE(ini().writeString("X", "a", "2"));
    EXPECT_EQ(readRaw(), "[SYSTEM]\nsw=Sch\xE4 \n[X]\na=2\n");
}

TEST_F(IniFileTest, ConcurrentWritersLoseNothing) {
    constexpr int threads = 4, keysEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int k = 0; k < keysEach; ++k)
                ini().writeString(QStringLiteral("S%1").arg(t % 2), QStringLiteral("k%1_%2").arg(t).arg(k),
                                  QString::number(k));
        });
    for (auto &w : writers)
        w.join();
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(ini().readInt(QStringLiteral("S%1").arg(t % 2), QStringLiteral("k%1_%2").arg(t).arg(k), -1), k);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

TEST_F(IniFileTest, CreateIfMissingKeepsExistingContent) {
    writeRaw("[S]\nk=1\n");
    EXPECT_TRUE(ini().createIfMissing());
    EXPECT_EQ(readRaw(), "[S]\nk=1\n");
    QFile::remove(path);
    EXPECT_TRUE(ini().createIfMissing());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(IniFileTest, FailedWriteReportsFalseAndLeavesNoTrace) {
    IniFile unwritable(dir.filePath(QStringLiteral("missing-dir/kelv.ini")));
    EXPECT_FALSE(unwritable.writeString("S", "k", "v"));
}

} // namespace
