// MAC programming on a fake switch with a fake controller: the whole ordered
// log of every attempt (success, a refused byte text, no controller, each
// failed access, a controller that is slow or never takes a byte), the log
// texts and messages, the address advance, and the log file's lines.
#include "core/diag/MacLog.h"
#include "core/files/RegularFile.h"
#include "core/diag/MacProgramming.h"
#include "support/FakeSwitch.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

const MacAddress kSwitch = testMac("02:00:00:00:10:01");
// The address to program, first byte first. handOverAll() and the case table below repeat these
// values as numbers, so a change here has to be made there too.
const MacByteTexts kBytes{"02", "10", "2a", "30", "40", "01"};

// A switch with its controller, which takes every byte at once unless told otherwise.
struct Fixture {
    // Declared first because the clock, the switch and the registers are all initialised from it,
    // in the order the members are written.
    FakeNetwork network;
    FakeClock clock{&network};
    // Programming reads 0x0006 before anything else. The value 0x0002 lets it go on, while 0x0001
    // in the "no controller" case ends it.
    FakeSwitch &sw = network.add(kSwitch).with(0x0006, 0x0002);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kSwitch, 0x1234});

    Fixture() { controllerTakesAfter(0); }
    // The controller clears the request bit after `reads` reads of the mailbox saw it set.
    void controllerTakesAfter(int reads) {
        // Both hooks copy this pointer, so they count on one shared number that outlives this
        // call.
        auto pendingReads = std::make_shared<int>(0);
        sw.afterWrite = [=](FakeSwitch &self, int address, int value) {
            *pendingReads = reads;
            // With no delay the bit goes away right after the write, so the first read back
            // already sees it clear: 0x0208 turns into 0x0200.
            if (address == 0x0408 && reads == 0)
                self.setReg(0x0408, value & ~0x08);
        };
        network.afterRead = [=, this](int reg) {
            // The hook runs once the read has its value. With reads = 2, the first two reads still
            // see the bit, the second one clears it, and the third finds it clear. The test for a
            // count above 0 stops later reads from taking it below zero.
            if (reg == 0x0408 && *pendingReads > 0 && --*pendingReads == 0)
                sw.setReg(0x0408, sw.reg(0x0408) & ~0x08);
        };
    }
    // Without the hooks nothing clears the request bit, so each read returns the word as it was
    // written.
    void controllerNeverTakes() {
        sw.afterWrite = nullptr;
        network.afterRead = nullptr;
    }
    MacProgramResult program(const MacByteTexts &bytes = kBytes) { return programMacAddress(*registers, clock, bytes); }
};

// Log of one byte taken at once. The mailbox word has the byte in its upper half, the request bit
// 0x08, and the index 0 to 5 in the three bits below it. For index 2 and byte 0x2a that is 0x2A0A
// written and 0x2A02 read back.
QStringList handOver(int index, int byte) {
    return {QString::asprintf("write 0x0408 = 0x%04X", byte << 8 | 0x08 | index),
            QString::asprintf("read 0x0408 -> 0x%04X", byte << 8 | index)};
}

// One read of 0x0006 for the whole address, not one per byte, then a write and a read for each of
// the six bytes: 13 lines.
QStringList handOverAll() {
    QStringList log{"read 0x0006 -> 0x0002"};
    const int bytes[] = {0x02, 0x10, 0x2a, 0x30, 0x40, 0x01};
    for (int i = 0; i < 6; ++i)
        log << handOver(i, bytes[i]);
    return log;
}

// The slow controller: each byte is seen pending `pendingReads` times, with
// the pause between reads.
QStringList slowHandOver(int index, int byte, int pendingReads) {
    QStringList log{QString::asprintf("write 0x0408 = 0x%04X", byte << 8 | 0x08 | index)};
    // A pause follows each pending read, but none follows the read that finds the bit clear. Two
    // pending reads therefore give six lines: write, read, wait, read, wait, read.
    for (int i = 0; i < pendingReads; ++i)
        log << QString::asprintf("read 0x0408 -> 0x%04X", byte << 8 | 0x08 | index) << "wait 100 ms";
    log << QString::asprintf("read 0x0408 -> 0x%04X", byte << 8 | index);
    return log;
}

TEST(MacProgramming, EachAttemptWithItsRegisterLogAndOutcome) {
    struct Case {
        const char *name;
        MacByteTexts bytes;
        // Runs after the Fixture constructor, so it can replace the controller that takes bytes at
        // once.
        std::function<void(Fixture &)> setUp;
        MacProgramOutcome outcome;
        // Zero-based index of the byte at which the attempt ended, or -1 when the outcome belongs
        // to no single byte.
        int byteIndex;
        // Set only when a register access failed. A timeout, a bad byte and a missing controller
        // leave it empty.
        std::optional<RegisterError> error;
        // Empty for a bad byte even when it is the sixth: all the texts are checked before the
        // first register access.
        QStringList log;
        // Empty when the attempt ended before a byte was handed over, so those outcomes leave
        // nothing to log.
        QString logText;
    };
    const auto none = [](Fixture &) {};
    const QString address = "02:10:2a:30:40:01";
    QStringList slow{"read 0x0006 -> 0x0002"};
    const int bytes[] = {0x02, 0x10, 0x2a, 0x30, 0x40, 0x01};
    for (int i = 0; i < 6; ++i)
        slow << slowHandOver(i, bytes[i], 2);
    // Ten reads with the request pending, a pause between each two; no byte after the first.
    QStringList never{"read 0x0006 -> 0x0002", "write 0x0408 = 0x0208", "read 0x0408 -> 0x0208"};
    // Starts at 1 because the list above already holds the first read. Nine rounds make ten reads
    // and nine waits, with no wait after the last read.
    for (int read = 1; read < 10; ++read)
        never << "wait 100 ms"
              << "read 0x0408 -> 0x0208";
    // The address text pads "2" to "02" but keeps the case as typed. In the failing third
    // hand-over, two bytes have already gone to the controller, and the error carries the refused
    // word 0x2A0A; errors of reads carry the value 0.
    const Case cases[] = {
        {"success", kBytes, none, MacProgramOutcome::Programmed, -1, std::nullopt, handOverAll(),
         "set MAC address " + address + " Success!!"},
        {"one-character bytes",
         {"2", "10", "2a", "30", "40", "1"},
         none,
         MacProgramOutcome::Programmed,
         -1,
         std::nullopt,
         handOverAll(),
         "set MAC address " + address + " Success!!"},
        {"upper case as typed",
         {"02", "10", "2A", "30", "40", "01"},
         none,
         MacProgramOutcome::Programmed,
         -1,
         std::nullopt,
         handOverAll(),
         "set MAC address 02:10:2A:30:40:01 Success!!"},
        {"slow controller", kBytes, [](Fixture &f) { f.controllerTakesAfter(2); }, MacProgramOutcome::Programmed, -1,
         std::nullopt, slow, "set MAC address " + address + " Success!!"},
        {"controller never takes a byte", kBytes, [](Fixture &f) { f.controllerNeverTakes(); },
         MacProgramOutcome::TimedOut, 0, std::nullopt, never, "set MAC address " + address + " error - time out!!"},
        {"not a hexadecimal byte",
         {"02", "1g", "2a", "30", "40", "01"},
         none,
         MacProgramOutcome::BadByte,
         1,
         std::nullopt,
         {},
         ""},
        {"empty byte", {"", "10", "2a", "30", "40", "01"}, none, MacProgramOutcome::BadByte, 0, std::nullopt, {}, ""},
        {"three digits",
         {"02", "10", "2a", "30", "40", "123"},
         none,
         MacProgramOutcome::BadByte,
         5,
         std::nullopt,
         {},
         ""},
        {"a blank", {"02", "10", "2a", "30", " 4", "01"}, none, MacProgramOutcome::BadByte, 4, std::nullopt, {}, ""},
        {"no controller",
         kBytes,
         [](Fixture &f) { f.sw.setReg(0x0006, 0x0001); },
         MacProgramOutcome::NoController,
         -1,
         std::nullopt,
         {"read 0x0006 -> 0x0001"},
         ""},
        {"system read fails",
         kBytes,
         [](Fixture &f) { f.sw.failOn(RegisterOp::Read, 0x0006); },
         MacProgramOutcome::SystemReadFailed,
         -1,
         RegisterError{RegisterOp::Read, 0x0006, 0, kSwitch},
         {"read 0x0006 failed"},
         ""},
        {"third hand-over fails", kBytes, [](Fixture &f) { f.sw.failOn(RegisterOp::Write, 0x0408, 3); },
         MacProgramOutcome::MailboxWriteFailed, 2, RegisterError{RegisterOp::Write, 0x0408, 0x2A0A, kSwitch},
         QStringList{"read 0x0006 -> 0x0002"} + handOver(0, 0x02) + handOver(1, 0x10) +
             QStringList{"write 0x0408 = 0x2A0A failed"},
         "set MAC address " + address + " error - set register failed!!"},
        {"mailbox read fails",
         kBytes,
         [](Fixture &f) { f.sw.failOn(RegisterOp::Read, 0x0408); },
         MacProgramOutcome::MailboxReadFailed,
         0,
         RegisterError{RegisterOp::Read, 0x0408, 0, kSwitch},
         {"read 0x0006 -> 0x0002", "write 0x0408 = 0x0208", "read 0x0408 failed"},
         "set MAC address " + address + " error - get register failed!!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that logs, hooks and planned failures do not reach the
        // next one.
        Fixture f;
        c.setUp(f);
        const MacProgramResult result = f.program(c.bytes);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.byteIndex, c.byteIndex);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.addressText, macAddressText(c.bytes));
        // The whole log is compared, so an extra, missing or reordered access fails the case.
        EXPECT_EQ(f.network.log(), c.log);
        EXPECT_EQ(macLogText(result), c.logText);
    }
}

TEST(MacProgramming, MessagesOfTheFailures) {
    const auto result = [](MacProgramOutcome outcome, int byteIndex = -1) {
        return MacProgramResult{outcome, "02:10:2a:30:40:01", byteIndex, std::nullopt};
    };
    EXPECT_EQ(macFailureMessage(result(MacProgramOutcome::NoController)),
              (MacMessage{"Because 8051 does'nt exist!! Can'nt change MAC address", "error"}));
    EXPECT_EQ(macFailureMessage(result(MacProgramOutcome::TimedOut, 3)),
              (MacMessage{"Get register error", "time out"}));
    // The index counts from 0 and the message from 1, so index 1 is shown as byte 2.
    EXPECT_EQ(macFailureMessage(result(MacProgramOutcome::BadByte, 1)),
              (MacMessage{"Byte 2 of the new MAC address must be one or two hexadecimal digits (0-9, a-f or A-F). "
                          "Nothing was written.",
                          "set MAC error"}));

    // Failed reads share one message whichever register they hit; the failed write has its own,
    // with an empty second text.
    const std::pair<RegisterError, RegisterMessage> registerFailures[] = {
        {{RegisterOp::Read, 0x0006, 0, kSwitch}, {"Get register error", "set MAC error"}},
        {{RegisterOp::Write, 0x0408, 0x0208, kSwitch}, {"Set MAC error", ""}},
        {{RegisterOp::Read, 0x0408, 0, kSwitch}, {"Get register error", "set MAC error"}},
    };
    for (const auto &[error, message] : registerFailures)
        EXPECT_EQ(registerMessage(error, macProgrammingMessages()), message) << error.reg;
}

// The sum may reach 254 at most. Beyond that the byte keeps its value and the flag is true;
// nothing is carried into a neighbouring byte.
TEST(MacProgramming, TheAddressAdvancesInOneByteBelow255) {
    struct Case {
        QString last;  // the sixth byte
        QString first; // the first byte
        int offset;
        // Decimal, while the bytes are hexadecimal: "0a" plus "10" is 10 + 10 = 20, written "14".
        QString increment;
        MacAdvance advance;
    };
    // The limit from both sides: 0x9b + 99 = 254 gives "fe", while 0x9c + 99 = 255 is refused.
    // Results are not padded, so "01" plus 1 is "2".
    const Case cases[] = {
        {"01", "02", 0, "1", {5, "2", false}},   {"fd", "02", 0, "1", {5, "fe", false}},
        {"fe", "02", 0, "1", {5, "fe", true}}, // 255 is refused too
        {"FE", "02", 0, "1", {5, "fe", true}}, // the kept value is written back in lower case
        {"9b", "02", 0, "99", {5, "fe", false}}, {"9c", "02", 0, "99", {5, "9c", true}},
        {"0a", "02", 0, "10", {5, "14", false}}, {"f", "02", 0, "1", {5, "10", false}},
        {"01", "02", 0, "", {5, "1", false}},  // an empty increment adds nothing
        {"01", "02", 5, "1", {0, "3", false}}, // offset 5: the first byte
        {"01", "ff", 5, "1", {0, "ff", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.first + " .. " + c.last + " +" + c.increment).toStdString());
        const MacByteTexts bytes{c.first, "10", "2a", "30", "40", c.last};
        EXPECT_EQ(advanceMacAddress(bytes, c.offset, c.increment), c.advance);
    }
    const MacByteTexts bytes{"00", "11", "22", "33", "44", "55"};
    // The offset counts back from the last byte: 0 is index 5, and 5 is index 0.
    for (int offset = 0; offset < 6; ++offset)
        EXPECT_EQ(advanceMacAddress(bytes, offset, "1").byteIndex, 5 - offset);
}

TEST(MacLog, LinesAreAppendedWithTheLocalDateAndTime) {
    EXPECT_EQ(macLogLine(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), "set MAC address 02:10:2a:30:40:01 Success!!"),
              "2026/03/05 14:07:09 set MAC address 02:10:2a:30:40:01 Success!!\n");
    // The year is not padded to four digits, unlike the month, the day and the time.
    EXPECT_EQ(macLogLine(QDateTime(QDate(987, 12, 31), QTime(0, 0, 0)), "x"), "987/12/31 00:00:00 x\n");

    ScopedWorkingDirectory dir;
    const QString path = dir.file("maclog.ini");
    // The file does not exist yet, so the first append has to create it and the second has to keep
    // the first line.
    ASSERT_TRUE(appendMacLog(path, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), "first"));
    ASSERT_TRUE(appendMacLog(path, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 10)), "second"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "2026/03/05 14:07:09 first\n2026/03/05 14:07:10 second\n");

    // A missing folder is not created; the append reports failure. The same goes for a path that
    // names a folder, below.
    EXPECT_FALSE(appendMacLog(dir.file("no/such/folder/maclog.ini"), QDateTime::currentDateTime(), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(appendMacLog(dir.file("folder"), QDateTime::currentDateTime(), "x"));
}

// An append goes through a copy and a rename: the log keeps its permission
// bits, and a log larger than any file the program reads still grows.
TEST(MacLog, AppendKeepsPermissionsAndAnySize) {
    ScopedWorkingDirectory dir;
    const QString path = dir.file("maclog.ini");
    const QByteArray earlier = QByteArray(RegularFile::MaxSize + 10, 'x') + '\n';
    {
        // The inner block closes the file, so its content is on disk before the append copies it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // Under the common umask 022 a new file would get 0644, so 0640 shows that the bits were
    // carried over to the replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(appendMacLog(path, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), "next"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier + "2026/03/05 14:07:09 next\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The log is the only file left, so the copy did not stay behind under another name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"maclog.ini"});
}

} // namespace
