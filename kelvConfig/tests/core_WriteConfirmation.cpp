// Confirmed writes on a fake switch whose set frames get lost: what is read
// back, what is sent again, and which registers are written alone.
#include "core/switch/WriteConfirmation.h"
#include "core/diag/ScriptInterpreter.h"
#include "support/FakeSwitch.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kSwitch = *MacAddress::fromText("02:00:00:00:10:01");
constexpr int kKey = 0x1234;

struct Fixture {
    FakeNetwork network;
    FakeSwitch &sw = network.add(kSwitch);
    std::unique_ptr<SwitchRegisters> registers;
    Fixture() {
        network.confirmWrites(true);
        registers = network.registers({kSwitch, kKey});
    }
};

} // namespace

TEST(WriteConfirmation, AWriteIsReadBackAndSentAgainWhileTheSwitchShowsAnotherValue) {
    struct Case {
        const char *what;
        int lost; // writes lost before one arrives (-1: all)
        QStringList log;
        bool ok;
    };
    const Case cases[] = {
        {"arrives", 0, {"write 0x0607 = 0x0012", "read 0x0607 -> 0x0012"}, true},
        {"first lost",
         1,
         {"write 0x0607 = 0x0012", "read 0x0607 -> 0x0080", "write 0x0607 = 0x0012", "read 0x0607 -> 0x0012"},
         true},
        {"always lost",
         -1,
         {"write 0x0607 = 0x0012", "read 0x0607 -> 0x0080", "write 0x0607 = 0x0012", "read 0x0607 -> 0x0080",
          "write 0x0607 = 0x0012", "read 0x0607 -> 0x0080"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.sw.setReg(0x0607, 0x0080);
        if (c.lost)
            f.sw.loseWrites(0x0607, c.lost);
        const RegisterStatus written = f.registers->write(0x0607, 0x0012);
        EXPECT_EQ(f.network.log(), c.log);
        ASSERT_EQ(written.ok(), c.ok);
        if (!c.ok)
            EXPECT_EQ(written.error(), (RegisterError{RegisterOp::Write, 0x0607, 0x0012, kSwitch}));
    }
}

TEST(WriteConfirmation, AReadBackWithoutAnswerFailsTheWriteWithoutSendingItAgain) {
    Fixture f;
    f.sw.failOn(RegisterOp::Read, 0x0330);
    const RegisterStatus written = f.registers->write(0x0330, 0x0005);
    EXPECT_EQ(f.network.log(), (QStringList{"write 0x0330 = 0x0005", "read 0x0330 failed"}));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), (RegisterError{RegisterOp::Write, 0x0330, 0x0005, kSwitch}));
}

TEST(WriteConfirmation, RegistersThatActOnAWriteAreWrittenAlone) {
    for (const int reg : {0x0000, 0x0209, 0x0408, 0x0502, 0x070D, 0x0740, 0x075A}) {
        SCOPED_TRACE(QString::number(reg, 16).toStdString());
        Fixture f;
        f.sw.loseWrites(reg, -1);
        EXPECT_TRUE(f.registers->write(reg, 0x0002).ok());
        EXPECT_EQ(f.network.log(), QStringList{QString::asprintf("write 0x%04X = 0x0002", reg)});
    }
    // The PHY access control and write data hold what was written: a lost
    // select would leave the read data of another PHY register.
    for (const int reg : {0x0001, 0x0100, 0x0500, 0x0501, 0x0700, 0x070C, 0x075B}) {
        SCOPED_TRACE(QString::number(reg, 16).toStdString());
        Fixture f;
        EXPECT_TRUE(f.registers->write(reg, 0x0002).ok());
        EXPECT_EQ(f.network.log().size(), 2) << "written and read back";
    }
}

// 0x0006: the controller bit cannot be written and the controller clears the
// save request; the other bits must read back.
TEST(WriteConfirmation, SystemRegisterIsComparedWithoutTheControllerAndSaveBits) {
    Fixture f;
    f.sw.afterWrite = [](FakeSwitch &self, int reg, int value) {
        if (reg == 0x0006)
            self.setReg(0x0006, (value & ~0x0004) | 0x0002);
    };
    EXPECT_TRUE(f.registers->write(0x0006, 0x0045).ok());
    EXPECT_EQ(f.network.log(), (QStringList{"write 0x0006 = 0x0045", "read 0x0006 -> 0x0043"}));

    Fixture lost;
    lost.sw.setReg(0x0006, 0x0002);
    lost.sw.loseWrites(0x0006, -1);
    EXPECT_FALSE(lost.registers->write(0x0006, 0x0042).ok()) << "bit 6 never arrived";
}

TEST(WriteConfirmation, SendIsNeverReadBack) {
    Fixture f;
    f.sw.loseWrites(0x0607, -1);
    EXPECT_TRUE(f.registers->send(0x0607, 0x0012).ok());
    EXPECT_EQ(f.network.log(), QStringList{"write 0x0607 = 0x0012"});
}

// A PHY read selects its register through 0x0500; a lost select would show
// the read data of the PHY register selected before.
TEST(WriteConfirmation, ALostPhySelectIsSentAgainSoThePhyReadShowsItsOwnRegister) {
    Fixture f;
    FakeClock clock;
    f.sw.setReg(0x0502, 0x1001); // what an earlier select left
    f.sw.afterWrite = [](FakeSwitch &self, int reg, int value) {
        if (reg == 0x0500 && !(value & 0x4000))
            self.setReg(0x0502, 0x1003); // the selected PHY register
    };
    f.sw.loseWrites(0x0500, 1);
    const ScriptResult read = ScriptInterpreter(*f.registers, clock).run("get phy 4 20");
    EXPECT_EQ(read.text, "get address: 0x4 0x14 value: 0x1003 \n");
    EXPECT_EQ(f.network.log(),
              (QStringList{"read 0x0500 -> 0x0000", "write 0x0500 = 0x0094", "read 0x0500 -> 0x0000",
                           "write 0x0500 = 0x0094", "read 0x0500 -> 0x0094", "read 0x0502 -> 0x1003"}));
}
