// What a kelvctl run puts between the core and the library: retries with a
// growing pause, no further frames to a switch after its first failure, the
// key file's key everywhere, values read ahead; and the recording registers
// that show what loading a configuration file would change without writing.
#include "ConfigDiff.h"
#include "ToolLibrary.h"

#include "core/program/ConfigFiles.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");
const MacAddress kEdge = testMac("02:00:00:00:10:03");

struct Seam : ::testing::Test {
    ProgramStateGuard state;
    SwitchLibrary *const programLibrary = &switchLibrary(); // before the run
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &core = network.add(kCore);
};

TEST_F(Seam, AReadWithoutAnswerIsAskedAgainAfterAGrowingPause) {
    core.setReg(0x0206, 0x28);
    core.failOn(RegisterOp::Read, 0x0206, 1);
    ToolLibrary library({std::nullopt, 3}, network);
    const RegisterValue value = library.registers({kCore, 0x1234})->read(0x0206);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 0x28);
    EXPECT_EQ(library.failureOf(kCore), std::nullopt);

    core.failOn(RegisterOp::Read, 0x0100, 0);
    EXPECT_FALSE(library.registers({kCore, 0x1234})->read(0x0100).ok());
    EXPECT_EQ(network.log(), (QStringList{"read 0x0206 failed", "wait 200 ms", "read 0x0206 -> 0x0028",
                                          "read 0x0100 failed", "wait 200 ms", "read 0x0100 failed", "wait 400 ms",
                                          "read 0x0100 failed", "wait 800 ms", "read 0x0100 failed"}));
    EXPECT_EQ(library.failureOf(kCore), (RegisterError{RegisterOp::Read, 0x0100, 0, kCore}));
    EXPECT_EQ(ToolLibrary::retryPause(10), Clock::Duration(3200));
}

TEST_F(Seam, AfterTheFirstFailureNothingMoreGoesToThatSwitch) {
    FakeSwitch &edge = network.add(kEdge);
    core.setSilent(true);
    ToolLibrary library({std::nullopt, 1}, network);
    const auto registers = library.registers({kCore, 0x1234});
    EXPECT_FALSE(registers->read(0x020A).ok());
    EXPECT_EQ(registers->read(0x020B).error(), (RegisterError{RegisterOp::Read, 0x020B, 0, kCore}));
    EXPECT_EQ(registers->write(0x020B, 5).error(), (RegisterError{RegisterOp::Write, 0x020B, 5, kCore}));
    EXPECT_EQ(library.registers({kCore, 0x1234})->read(0x0001).error().reg, 0x0001) << "a new seam of that switch too";
    edge.setReg(0x0001, 7);
    EXPECT_EQ(*library.registers({kEdge, 0x1234})->read(0x0001), 7) << "other switches go on";

    EXPECT_EQ(network.log(),
              (QStringList{"read 0x020A failed @02:00:00:00:10:01", "wait 200 ms",
                           "read 0x020A failed @02:00:00:00:10:01", "read 0x0001 -> 0x0007 @02:00:00:00:10:03"}));
    EXPECT_EQ(library.failureOf(kCore), (RegisterError{RegisterOp::Read, 0x020A, 0, kCore})) << "the first one stays";
    EXPECT_EQ(library.failureOf(kEdge), std::nullopt);
}

TEST_F(Seam, TheKeyFilesKeyReplacesEveryKey) {
    {
        ToolLibrary library({0x4321, 0}, network);
        library.registers({kCore, 0x1234})->write(0x0607, 1);
        library.sendHello(0x1234);
        library.setHelloKey(0x1234);
        library.setUnicastList({{kCore, 0x1111}, {kEdge, 0x2222}});
    }
    EXPECT_EQ(network.accesses().constFirst().authKey, 0x4321);
    EXPECT_EQ(network.libraryCalls(), (QStringList{"hello 0x4321", "hello key 0x4321",
                                                   "unicast list 02:00:00:00:10:01 0x4321, 02:00:00:00:10:03 0x4321"}));
    EXPECT_EQ(&switchLibrary(), programLibrary) << "the run's seam never stands in for the program's library";

    ToolLibrary keysFromTheSettings({std::nullopt, 0}, network);
    keysFromTheSettings.registers({kCore, 0x1234})->write(0x0607, 1);
    EXPECT_EQ(network.accesses().constLast().authKey, 0x1234);
}

TEST_F(Seam, AValueReadAheadAnswersTheNextReadOnce) {
    core.setReg(0x0006, 0x2);
    ToolLibrary library({std::nullopt, 0}, network);
    library.remember(kCore, 0x0006, 0x1);
    const auto registers = library.registers({kCore, 0x1234});
    EXPECT_EQ(*registers->read(0x0006), 0x1);
    EXPECT_EQ(*registers->read(0x0006), 0x2);
    EXPECT_EQ(network.log(), QStringList{"read 0x0006 -> 0x0002"});
}

// The program's sections load a file into the recording: reads reach the
// switch, writes do not, and a register written twice or written with its
// own value is no change.
struct Diff : Seam {
    ScopedWorkingDirectory dir;
    QString path = dir.file("edge.kcf");

    void writeFile(const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(Diff, ShowsTheRegistersTheLoadWouldChangeAndWritesNothing) {
    core.with(0x0607, 0x0112).with(0x0400, 0x7).with(0x0401, 0x3).with(0x0308, 0x5).with(0x0000, 0x1);
    writeFile("[Global Config]\nvalue=0x2\n[QoS Config]\nvalue=0x7\nFSPport1=0x9\n[Device Config]\n"
              "IGMP=0x4\n");
    const ConfigDiff diff = diffConfigFile(*network.registers({kCore, 0x1234}), IniFile(path));
    EXPECT_EQ(diff.failure, std::nullopt);
    // The file's two option bits of 0x0607 (bit 8 stays), a QoS register
    // whole (the other one already holds the file's value), the IGMP bit of
    // 0x0308; the port settings' apply write finds 0x0000 holding it.
    EXPECT_EQ(diff.changes,
              (QList<RecordingRegisters::Change>{{0x0607, 0x0112, 0x0102}, {0x0401, 0x3, 0x9}, {0x0308, 0x5, 0x4}}));
    EXPECT_EQ(clock.waits().size(), 0) << "nothing written, nothing to wait for";
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read) << "a diff sends no write";
}

TEST_F(Diff, ARegisterThatDoesNotAnswerEndsTheDiffWithItsFailure) {
    core.with(0x0000, 0x1).failOn(RegisterOp::Read, 0x0607, 0);
    writeFile("[Global Config]\nvalue=0x2\n");
    const ConfigDiff diff = diffConfigFile(*network.registers({kCore, 0x1234}), IniFile(path));
    EXPECT_EQ(diff.failure, (RegisterError{RegisterOp::Read, 0x0607, 0, kCore}));
    EXPECT_TRUE(diff.changes.isEmpty());
}

TEST(RecordingRegisters, AWriteReadsAsWrittenAndTheLastValueCounts) {
    FakeNetwork network;
    network.add(kCore).with(0x10, 1).with(0x11, 2);
    const auto target = network.registers({kCore, 0x1234});
    RecordingRegisters recording(*target);
    EXPECT_TRUE(recording.write(0x11, 9).ok());
    EXPECT_TRUE(recording.write(0x10, 5).ok());
    EXPECT_EQ(*recording.read(0x10), 5);
    EXPECT_TRUE(recording.write(0x10, 1).ok()); // back to what the switch holds
    EXPECT_TRUE(recording.write(0x12, 0).ok()); // what an unset register holds
    EXPECT_EQ(recording.changes(), (QList<RecordingRegisters::Change>{{0x11, 2, 9}}));
    EXPECT_EQ(network.log(), (QStringList{"read 0x0011 -> 0x0002", "read 0x0010 -> 0x0001", "read 0x0012 -> 0x0000"}));
}

} // namespace
