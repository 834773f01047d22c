// Port configuration on a fake switch: the refresh's reads, rows and rate
// table, the config port changes as whole logs of reads and writes, what a
// failure at any step leaves behind, and the "Port Config" file section.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/base/ListColors.h"
#include "core/config/PortConfig.h"
#include "core/base/ProgramState.h"
#include "support/FakeSwitch.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

const MacAddress kMac = *MacAddress::fromText("0A:1B:2C:3D:4E:5F");
// The clock logs its waits into the network's own log, next to the reads and writes. A test can
// therefore pin the wait to its place after the write of 1 to 0x0000.
const QString kWait = QStringLiteral("wait 3000 ms");
const QString kSection = QStringLiteral("Port Config");

// Four upper-case digits padded with zeros, so 0x20A becomes 0x020A. The line helpers must spell
// an operation exactly as the fake network logs it, because the tests compare whole logs as text.
QString hex4(int value) { return QString::asprintf("0x%04X", unsigned(value)); }
QString readLine(int reg, int value) { return "read " + hex4(reg) + " -> " + hex4(value); }
QString writeLine(int reg, int value) { return "write " + hex4(reg) + " = " + hex4(value); }

// Registers of a refresh, in order.
std::vector<int> refreshOrder(int ports) {
    // One register holds two chip ports, so each of the three pair blocks has ports / 2 registers.
    // With the two enable registers and the trunk register that makes 3 + 3 * 12 = 39 reads for 24
    // ports and 3 + 3 * 13 = 42 for 26.
    std::vector<int> order{0x0608, 0x0609};
    for (int k = 0; k < ports / 2; ++k)
        order.push_back(0x020A + k);
    order.push_back(0x0307);
    for (int k = 0; k < ports / 2; ++k)
        order.push_back(0x060A + k);
    for (int k = 0; k < ports / 2; ++k)
        order.push_back(0x0619 + k);
    return order;
}

// Calls the port configuration functions directly on one fake switch, without a page or dialog.
// Registers that a test does not set read as 0.
class PortConfigTest : public ::testing::Test {
protected:
    // Reads of `regs` answered with the switch's present values.
    QStringList readsOf(const std::vector<int> &regs) const {
        // Values are looked up when this is called, not when the reads took place, so it fits only
        // registers that have not changed in between.
        QStringList lines;
        for (int reg : regs)
            lines << readLine(reg, sw.reg(reg));
        return lines;
    }
    // Reads of `count` registers from `base`, all answering 0.
    static QStringList zeroReads(int base, int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << readLine(base + i, 0);
        return lines;
    }
    // Besides returning the rows, the call fills the fixture's rates, which several tests check
    // afterwards.
    PortConfigReading refresh(int ports, int variant) { return readPortConfigRows(*registers, ports, variant, rates); }
    QStringList column(const QList<PortConfigRow> &rows, int col) const {
        QStringList texts;
        for (const PortConfigRow &row : rows)
            texts << row.texts[col];
        return texts;
    }

    // Chip 1 and 25 disabled, bandwidth and abilities on pair 0, trunk groups 4 and 8.
    void setSampleRegisters() {
        // A set bit means disabled. Bit n of 0x0608 is chip port n and bit n of 0x0609 is chip
        // port 16 + n, so 0x0200, bit 9, is chip 25.
        sw.setReg(0x0608, 0x0002);
        sw.setReg(0x0609, 0x0200);
        sw.setReg(0x020A, 0x7531); // chip 0: Rx 1, Tx 3; chip 1: Rx 5, Tx 7
        // The low five bits of a byte are the abilities and the pause mode sits above them: 0x4F
        // is 2 * 0x20 + 0x0F.
        sw.setReg(0x060A, 0x4F1F); // chip 0: 0x1F, pause 0; chip 1: 0x0F, pause 2
        // Bit g - 1 stands for trunk group g: 0x88 has bits 3 and 7 set, which are groups 4 and 8.
        sw.setReg(0x0307, 0x0088);
    }

    // Members are built in this order and destroyed in reverse. The clock, the switch reference
    // and the registers are all made from the network, so it has to stay above them.
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
    PortRates rates;
};

TEST_F(PortConfigTest, RefreshReadsEveryRegisterOnceInOrderAndListsEveryPort) {
    struct Case {
        int ports;
        int reads;
        QStringList lastLabels;
    };
    for (const Case &c : {Case{24, 39, {"23", "24"}}, Case{26, 42, {"G1", "G2"}}}) {
        SCOPED_TRACE(c.ports);
        network.clearLog();
        setSampleRegisters();
        // Pair 11 is the last pair of a 24-port switch, and its link register is read in both
        // cases. A value other than 0 shows that the logged value comes from the switch.
        sw.setReg(0x0619 + 11, 0x1111);
        const std::vector<int> order = refreshOrder(c.ports);
        ASSERT_EQ(int(order.size()), c.reads);
        const PortConfigReading reading = refresh(c.ports, 0);
        EXPECT_FALSE(reading.error);
        // A refresh writes nothing, so the registers still hold what it read. Comparing the whole
        // log also rules out a repeated or an extra read.
        EXPECT_EQ(network.log(), readsOf(order));
        ASSERT_EQ(reading.value.size(), c.ports);
        EXPECT_EQ(column(reading.value, PortConfigColumn::Port).mid(c.ports - 2), c.lastLabels);
    }
}

TEST_F(PortConfigTest, RowsShowTheFieldsOfTheirChipPortWithColours) {
    setSampleRegisters();
    using Row = PortConfigRow;
    // The Tx limit comes before the Rx limit in a row, the reverse of their order in the register:
    // chip 0 has Rx code 1, 128k, and Tx code 3, 512k. Of several abilities the fastest is shown,
    // so 0x1F gives 1000M Full and 0x0F gives 100M Full.
    const Row chip0{{"1", "enable", "512k bps", "128k bps", "1000M Full", "none", "None"},
                    ListColor::DEF_TEXT,
                    ListColor::DEF_TEXT};
    const Row chip1{
        {"2", "disable", "8M bps", "2M bps", "100M Full", "Symmetric", "None"}, ListColor::RED, ListColor::DEF_TEXT};

    const PortConfigReading identity = refresh(26, 0);
    ASSERT_EQ(identity.value.size(), 26);
    EXPECT_EQ(identity.value[0], chip0);
    EXPECT_EQ(identity.value[1], chip1);
    // The two colours are independent: the first follows the enable state and the second the trunk
    // group. Port 9 is enabled and in a group, so only its second colour changes, while G2 below
    // has both.
    EXPECT_EQ(identity.value[8],
              (Row{{"9", "enable", "no", "no", "none", "none", "trunk4"}, ListColor::DEF_TEXT, ListColor::BLUE}));
    EXPECT_EQ(identity.value[25],
              (Row{{"G2", "disable", "no", "no", "none", "none", "trunk8"}, ListColor::RED, ListColor::BLUE}));
    EXPECT_EQ(rates.RxRate[1], 5);
    EXPECT_EQ(rates.TxRate[1], 7);

    // Neighbours swapped: port 1 is chip port 1, the high byte of every pair.
    network.clearLog();
    const PortConfigReading swapped = refresh(26, 1);
    EXPECT_EQ(network.log(), readsOf(refreshOrder(26))); // the map changes no read
    // Only the label belongs to the row; the other texts and both colours follow the chip port.
    // The expected rows are therefore the two chip rows exchanged, with their labels put back.
    Row port1 = chip1, port2 = chip0;
    port1.texts[0] = "1";
    port2.texts[0] = "2";
    EXPECT_EQ(swapped.value[0], port1);
    EXPECT_EQ(swapped.value[1], port2);
    // The rate table is indexed by user port, like the rows. With the swapped map, chip 1's codes
    // 5 and 7 move from index 1 to index 0.
    EXPECT_EQ(rates.RxRate[0], 5);
    EXPECT_EQ(rates.TxRate[0], 7);
}

// An entry is the bandwidth code where a limit is set, and otherwise 100 plus the speed code from
// the port's link register. Rx and Tx are decided separately, so one port can have a limit in one
// direction and a link speed in the other.
TEST_F(PortConfigTest, RateTableHoldsTheLimitOrTheLinkSpeed) {
    // 55 is neither a code used here nor 100 plus a speed code, so an entry that the refresh
    // leaves alone can be recognised.
    for (int u = 0; u < PortRates::Ports; ++u)
        rates.RxRate[u] = rates.TxRate[u] = 55; // a previous switch's figures
    sw.setReg(0x020A, 0x0003 | 0x2000);         // chip 0: Rx 3, Tx none; chip 1: Rx none, Tx 2
    // The low byte 0x11 holds speed code 1 with the up bit 0x10 and gives 101; the high byte 0x12
    // holds code 2 and gives 102.
    sw.setReg(0x0619, 0x0011 | 0x1200);         // chip 0: 100M up; chip 1: 1000M up
    // The up bit 0x10 is not set here, yet 103 is expected below: the speed code counts whether or
    // not the link is up.
    sw.setReg(0x0619 + 11, 0x0300);             // chip 23: speed code 3
    ASSERT_FALSE(refresh(24, 0).error);
    EXPECT_EQ(rates.RxRate[0], 3);
    EXPECT_EQ(rates.TxRate[0], 101);
    EXPECT_EQ(rates.RxRate[1], 102);
    EXPECT_EQ(rates.TxRate[1], 2);
    EXPECT_EQ(rates.RxRate[2], 100); // no limit, 10M
    EXPECT_EQ(rates.RxRate[23], 103);
    EXPECT_EQ(rates.RxRate[24], 55); // not a port of this switch
}

// The counter polling reads the rate table while a refresh runs on another
// thread: it sees the last table or the new one, never a port at 0 because
// its limit was read and its link speed not yet.
TEST_F(PortConfigTest, ARefreshHandsOverTheRateTableOnlyWhenItIsWorkedOut) {
    // The old and the new table are equal on purpose. A figure other than 101 seen between two
    // reads can then only be an unfinished one.
    for (int u = 0; u < PortRates::Ports; ++u)
        rates.RxRate[u] = rates.TxRate[u] = 101; // the last refresh
    for (int k = 0; k < 13; ++k)
        sw.setReg(0x0619 + k, 0x1111); // every port up at 100M, no limits
    QStringList seenDuringTheRefresh;
    // Called after a register read while the refresh is still at work, this stands in for the
    // polling thread without needing a real one.
    network.afterRead = [&](int) {
        for (int u = 0; u < PortRates::Ports; ++u)
            if (rates.RxRate[u] != 101 || rates.TxRate[u] != 101)
                seenDuringTheRefresh
                    << QStringLiteral("port %1: %2/%3").arg(u).arg(rates.RxRate[u]).arg(rates.TxRate[u]);
    };
    ASSERT_FALSE(refresh(26, 0).error);
    // The callback refers to the local list, so it is taken off the network, which outlives that
    // list.
    network.afterRead = nullptr;
    EXPECT_EQ(seenDuringTheRefresh, QStringList());
    EXPECT_EQ(rates.RxRate[0], 101);
    EXPECT_EQ(rates.TxRate[25], 101);
}

TEST_F(PortConfigTest, AFailedReadEndsTheRefreshWithTheRowsItReached) {
    struct Case {
        int reg;
        bool rowsKept;
    };
    // Rows are built from the enable, bandwidth, trunk and ability registers, so a failure in one
    // of those leaves no rows. The link registers from 0x0619 on serve the rate table, and by then
    // all 26 rows are ready.
    const Case cases[] = {{0x0608, false},      {0x0609, false}, {0x020A + 5, false}, {0x0307, false},
                          {0x060A + 12, false}, {0x0619, true},  {0x0619 + 3, true},  {0x0625, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(hex4(c.reg).toStdString());
        network.clearLog();
        // Clears what the previous case left behind, so that a 101 found below was put there by
        // this refresh.
        for (int u = 0; u < PortRates::Ports; ++u)
            rates.RxRate[u] = rates.TxRate[u] = 0;
        sw.setReg(0x0619 + 2, 0x0101); // chips 4, 5 at 100M
        sw.setReg(0x0619 + 3, 0x0101); // chips 6, 7 at 100M
        // A failure is used up by the operation it hits. The second case can therefore get past
        // 0x0608, which failed in the first.
        sw.failOn(RegisterOp::Read, c.reg);
        const PortConfigReading reading = refresh(26, 0);
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(*reading.error, (RegisterError{RegisterOp::Read, c.reg, 0, kMac}));
        std::vector<int> order = refreshOrder(26);
        // Cuts the list at the failing register. What remains are the reads that succeeded; the
        // failing one is logged without a value.
        order.erase(std::find(order.begin(), order.end(), c.reg), order.end());
        EXPECT_EQ(network.log(), readsOf(order) << "read " + hex4(c.reg) + " failed");
        EXPECT_EQ(reading.value.size(), c.rowsKept ? 26 : 0);
        if (c.rowsKept) { // pairs before the failure completed, the rest not
            // Chip 4 is in pair 2, whose link register is 0x061B. If the failure comes at 0x061C,
            // that pair is done and holds 100 + 1 = 101; if it comes at 0x0619, the entry is still
            // 0.
            EXPECT_EQ(rates.RxRate[4], c.reg > 0x0619 + 2 ? 101 : 0);
            EXPECT_EQ(rates.RxRate[6], c.reg > 0x0619 + 3 ? 101 : 0);
        }
    }
}

// A change of the given ports (user indices) on a switch of `ports` ports.
PortConfigChange changeOf(int ports, int variant, std::initializer_list<int> chosen) {
    // Settings not filled in here stay unchosen, which differs from false or 0: disable = false
    // enables the ports, while an unset disable leaves the enable registers untouched.
    PortConfigChange change;
    change.portCount = ports;
    change.variant = variant;
    for (int u : chosen)
        change.ports.set(u);
    return change;
}

// Every trunk group set from the boxes: bit g-1 of `bits` for group g.
TrunkGroupChanges everyTrunkGroup(int bits) {
    TrunkGroupChanges groups;
    // Every group gets a value, so even bits = 0 makes the change read and write 0x0307. With
    // 0x05, groups 1 and 3 are switched on and the other six off.
    for (int g = 1; g <= 8; ++g)
        groups[size_t(g - 1)] = ((bits >> (g - 1)) & 1) != 0;
    return groups;
}

// The steps come in a fixed order: enable registers, bandwidth pairs, ability pairs with the write
// to 0x0000 and the wait, then the trunk groups. A step with nothing chosen leaves no trace in the
// log. Within the bandwidth and ability steps every pair of the switch is read, but only pairs
// with a chosen port are written.
TEST_F(PortConfigTest, OkChangesOnlyTheChosenFieldsOfTheChosenPorts) {
    struct Case {
        const char *name;
        PortConfigChange change;
        // Register values set before the change; registers not listed start at 0.
        std::map<int, int> before;
        QStringList log;
    };
    PortConfigChange disableAndTx = changeOf(26, 0, {0, 1});
    disableAndTx.disable = true;
    // A bandwidth code takes three bits, and the bit above it is kept. Byte 0x8F with Tx code 4
    // becomes 0x80 + 0x40 + 0x0F = 0xCF, so the pair 0x8F8F is written as 0xCFCF.
    disableAndTx.txCode = 4;
    disableAndTx.trunkGroups = everyTrunkGroup(0x01);
    PortConfigChange nothing = changeOf(26, 0, {});
    // The low byte of 0x0307 holds the groups: 0x05 replaces 0xF0 while 0x12 stays, which gives
    // 0x1205.
    nothing.trunkGroups = everyTrunkGroup(0x05);
    PortConfigChange speedNoPort = changeOf(26, 0, {});
    // Choosing a speed is what brings in the write to 0x0000 and the wait. Changes of bandwidth or
    // enable state alone, such as the one above, have neither in their logs.
    speedNoPort.abilityCode = 0x1F;
    speedNoPort.trunkGroups = everyTrunkGroup(0);
    // With this map user port 0 is chip 1, whose Tx code starts at bit 12, so code 4 is written as
    // 0x4000.
    PortConfigChange swapped = changeOf(26, 1, {0});
    swapped.txCode = 4;
    swapped.trunkGroups = everyTrunkGroup(0);
    // Port 24 is chip 23, the high byte of pair 11: Rx code 6 gives 0x0600 at 0x0215, and ability
    // 0x0F with pause 2 gives 0x4F00 at 0x0615. Its enable bit, bit 7 of 0x0609, is already clear
    // in 0x0300, so the same value is written back.
    PortConfigChange lastOf24 = changeOf(24, 0, {23});
    lastOf24.abilityCode = 0x0F;
    lastOf24.pauseMode = 2;
    lastOf24.rxCode = 6;
    lastOf24.disable = false;
    PortConfigChange trunksUnknown = changeOf(26, 0, {0});
    trunksUnknown.rxCode = 1;
    PortConfigChange oneGroupOn = changeOf(26, 0, {});
    // Index 2 is group 3, worth 0x04: 0x43 becomes 0x47. Switching group 1 off in the next change
    // takes 0x01 away and gives 0x42.
    oneGroupOn.trunkGroups[2] = true;
    PortConfigChange oneGroupOff = changeOf(26, 0, {});
    oneGroupOff.trunkGroups[0] = false;

    const Case cases[] = {
        {"ports 1 and 2 disabled, Tx 1M: other bits as read",
         disableAndTx,
         {{0x0608, 0x8000}, {0x0609, 0x0001}, {0x020A, 0x8F8F}, {0x0307, 0xAB00}},
         QStringList{readLine(0x0608, 0x8000), writeLine(0x0608, 0x8003), readLine(0x0609, 0x0001),
                     writeLine(0x0609, 0x0001), readLine(0x020A, 0x8F8F), writeLine(0x020A, 0xCFCF)}
             << zeroReads(0x020B, 12) << readLine(0x0307, 0xAB00) << writeLine(0x0307, 0xAB01)},
        {"nothing chosen but every trunk group: bits 8-15 as read",
         nothing,
         {{0x0307, 0x12F0}},
         {readLine(0x0307, 0x12F0), writeLine(0x0307, 0x1205)}},
        {"speed without ports writes no pair but applies and waits",
         speedNoPort,
         {},
         zeroReads(0x060A, 13) << writeLine(0x0000, 0x0001) << kWait << readLine(0x0307, 0) << writeLine(0x0307, 0)},
        {"swapped map: port 1 is the high byte",
         swapped,
         {},
         QStringList{readLine(0x020A, 0), writeLine(0x020A, 0x4000)} << zeroReads(0x020B, 12) << readLine(0x0307, 0)
                                                                     << writeLine(0x0307, 0)},
        {"24 ports stop at pair 11; 0x0609 is still rewritten",
         lastOf24,
         {{0x0608, 0x00FF}, {0x0609, 0x0300}},
         QStringList{readLine(0x0608, 0x00FF), writeLine(0x0608, 0x00FF), readLine(0x0609, 0x0300),
                     writeLine(0x0609, 0x0300)}
             << zeroReads(0x020A, 11) << readLine(0x0215, 0) << writeLine(0x0215, 0x0600) << zeroReads(0x060A, 11)
             << readLine(0x0615, 0) << writeLine(0x0615, 0x4F00) << writeLine(0x0000, 0x0001) << kWait},
        {"no trunk group changed: 0x0307 left alone",
         trunksUnknown,
         {{0x0307, 0x00FF}},
         QStringList{readLine(0x020A, 0), writeLine(0x020A, 0x0001)} << zeroReads(0x020B, 12)},
        // The dialog may never have seen the groups: only the one the user set changes.
        {"group 3 switched on: the other groups as read",
         oneGroupOn,
         {{0x0307, 0xF043}},
         {readLine(0x0307, 0xF043), writeLine(0x0307, 0xF047)}},
        {"group 1 switched off: the other groups as read",
         oneGroupOff,
         {{0x0307, 0xF043}},
         {readLine(0x0307, 0xF043), writeLine(0x0307, 0xF042)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A network of its own gives each case an empty log and registers at 0, so nothing carries
        // over from the case before.
        FakeNetwork fresh;
        FakeClock freshClock{&fresh};
        FakeSwitch &target = fresh.add(kMac);
        for (const auto &[reg, value] : c.before)
            target.setReg(reg, value);
        EXPECT_TRUE(applyPortConfig(*fresh.registers({kMac, 0x1234}), c.change, freshClock));
        EXPECT_EQ(fresh.log(), c.log);
    }
}

TEST_F(PortConfigTest, TrunkGroupsReadForTheDialogAndTheChangesMadeToThem) {
    // 0x84 has bits 2 and 7 set, which are groups 3 and 8. The high byte is not part of the groups
    // and must not affect the states.
    sw.setReg(0x0307, 0xFF84);
    const RegisterResult<TrunkGroupStates> read = readTrunkGroups(*registers);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (TrunkGroupStates{false, false, true, false, false, false, false, true}));
    sw.failOn(RegisterOp::Read, 0x0307);
    const RegisterResult<TrunkGroupStates> failed = readTrunkGroups(*registers);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (RegisterError{RegisterOp::Read, 0x0307, 0, kMac}));
    EXPECT_EQ(network.log(), (QStringList{readLine(0x0307, 0xFF84), "read 0x0307 failed"}));

    // Only groups whose box differs from what was shown are changes.
    const TrunkGroupStates shown{true, false, true, false, false, false, false, false};
    const TrunkGroupStates chosen{false, false, true, true, false, false, false, false};
    // Group 1 goes from on to off and group 4 from off to on. Group 3 is on in both lists, so it
    // stays unset and its bit would be kept as read.
    TrunkGroupChanges expected;
    expected[0] = false;
    expected[3] = true;
    EXPECT_EQ(trunkGroupChanges(shown, chosen), expected);
    EXPECT_EQ(trunkGroupChanges(shown, shown), TrunkGroupChanges{});
}

TEST_F(PortConfigTest, AFailureAtAnyStepKeepsWhatWasWrittenAndDoesNothingAfter) {
    // Every setting on port 1 and G2: pairs 0 and 12 are written.
    PortConfigChange all = changeOf(26, 0, {0, 25});
    // Tx 2 and Rx 6 make the byte 0x26, ability 0x0F with pause 2 makes 0x4F. Port 1 takes the low
    // byte of pair 0 and G2 the high byte of pair 12.
    all.disable = true;
    all.txCode = 2;
    all.rxCode = 6;
    all.abilityCode = 0x0F;
    all.pauseMode = 2;
    all.trunkGroups = everyTrunkGroup(0x81);
    const QStringList fullLog =
        QStringList{readLine(0x0608, 0),       writeLine(0x0608, 0x0001), readLine(0x0609, 0),
                    writeLine(0x0609, 0x0200), readLine(0x020A, 0),       writeLine(0x020A, 0x0026)}
        << zeroReads(0x020B, 11) << readLine(0x0216, 0) << writeLine(0x0216, 0x2600) << readLine(0x060A, 0)
        << writeLine(0x060A, 0x004F) << zeroReads(0x060B, 11) << readLine(0x0616, 0) << writeLine(0x0616, 0x4F00)
        << writeLine(0x0000, 0x0001) << kWait << readLine(0x0307, 0) << writeLine(0x0307, 0x0081);
    // The run without a failure comes first: it proves the expected log and supplies the
    // operations to fail one by one.
    ASSERT_TRUE(applyPortConfig(*registers, all, clock));
    ASSERT_EQ(network.log(), fullLog);

    // Fail each operation of that sequence in turn.
    const QList<RegisterAccess> accesses = network.accesses();
    // The sequence reads a register at most once and writes it at most once, so an operation and a
    // register together name exactly one step.
    for (const RegisterAccess &failing : accesses) {
        const QString failedLine = (failing.op == RegisterOp::Read ? "read " : "write ") + hex4(failing.reg);
        SCOPED_TRACE(failedLine.toStdString());
        FakeNetwork fresh;
        FakeClock freshClock{&fresh};
        FakeSwitch &target = fresh.add(kMac);
        target.failOn(failing.op, failing.reg);
        const RegisterStatus applied = applyPortConfig(*fresh.registers({kMac, 0x1234}), all, freshClock);
        const QStringList log = fresh.log();
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), (RegisterError{failing.op, failing.reg, failing.value, kMac}));
        // The failing operation has to be the last line of the log, so its index is also the
        // number of lines that came before it.
        const qsizetype at = log.size() - 1;
        EXPECT_EQ(log.mid(0, at), fullLog.mid(0, at)); // everything before happened as usual
        EXPECT_TRUE(log[at].startsWith(failedLine) && log[at].endsWith("failed")) << log[at].toStdString();
        // Writes before the failure stay on the switch.
        if (at > 1) {
            EXPECT_EQ(target.reg(0x0608), 0x0001);
        }
        EXPECT_EQ(target.reg(0x0307), 0); // the trunk step is always last
    }
}

// A save carries on after a failed read, unlike a refresh or a change, so one unreadable register
// costs only its own key.
TEST_F(PortConfigTest, SaveWritesEveryReadableRegisterAsLowerCaseHexAndReportsTheFirstUnreadable) {
    ScopedWorkingDirectory dir;
    const IniFile file(dir.file("saved.kcf"));
    file.writeString(kSection, "BandWidth_3", "0xdead"); // from an earlier save
    file.writeString(kSection, "Trunk", "0xbeef");
    setSampleRegisters();
    sw.setReg(0x0616, 0xABCD);
    sw.failOn(RegisterOp::Read, 0x020C);
    sw.failOn(RegisterOp::Read, 0x0307);

    const RegisterStatus saved = portConfigSection().save(*registers, file, clock);
    ASSERT_FALSE(saved); // the file does not hold the switch: the first unreadable register is told
    // Both 0x020C and 0x0307 fail, but only the first is returned.
    EXPECT_EQ(saved.error(), (RegisterError{RegisterOp::Read, 0x020C, 0, registers->mac()}));

    // The order differs from a refresh: the link registers are not read and the trunk register
    // comes last. That makes 2 + 13 + 13 + 1 = 29 reads.
    QStringList expectedLog = readsOf({0x0608, 0x0609, 0x020A, 0x020B});
    expectedLog << "read 0x020C failed"
                << readsOf({0x020D, 0x020E, 0x020F, 0x0210, 0x0211, 0x0212, 0x0213, 0x0214, 0x0215, 0x0216})
                << readsOf({0x060A, 0x060B, 0x060C, 0x060D, 0x060E, 0x060F, 0x0610, 0x0611, 0x0612, 0x0613, 0x0614,
                            0x0615, 0x0616})
                << "read 0x0307 failed";
    EXPECT_EQ(network.log(), expectedLog); // 29 reads
    // The default cannot be a saved value, so a missing key is told apart from a key that holds
    // 0x0.
    const auto key = [&](const QString &name) { return file.readString(kSection, name, "<absent>"); };
    EXPECT_EQ(key("Enable_1"), "0x2");
    EXPECT_EQ(key("Enable_2"), "0x200");
    EXPECT_EQ(key("BandWidth_1"), "0x7531");
    EXPECT_EQ(key("BandWidth_2"), "0x0");
    EXPECT_EQ(key("BandWidth_3"), "0xdead"); // unreadable: the old value stays
    EXPECT_EQ(key("BandWidth_13"), "0x0");
    EXPECT_EQ(key("Speed+Pause_1"), "0x4f1f");
    // Keys count the pairs from 1, so number 13 belongs to 0x060A + 12 = 0x0616.
    EXPECT_EQ(key("Speed+Pause_13"), "0xabcd");
    EXPECT_EQ(key("Trunk"), "0xbeef");
    // The load test expects the same count with only four keys present, so neither a failed read
    // nor a missing key changes it.
    EXPECT_EQ(clock.yields(), 26);
}

// A load reads nothing from the switch: a value in the file replaces the whole register, where a
// change from the dialog merges its fields into what it has just read.
TEST_F(PortConfigTest, LoadWritesPresentKeysWholeThenAppliesWaitsAndSetsTheTrunkLast) {
    ScopedWorkingDirectory dir;
    const IniFile file(dir.file("load.kcf"));
    file.writeString(kSection, "Enable_2", "0x200");
    file.writeString(kSection, "BandWidth_13", "0x7531");
    file.writeString(kSection, "Speed+Pause_1", "0x4F0F");
    file.writeString(kSection, "Trunk", "0x88");
    // In the port section this key would write 0x0608. The log has no such write, which shows that
    // the section name is respected.
    file.writeString("Global Config", "Enable_1", "0x1"); // another section's key

    EXPECT_TRUE(portConfigSection().load(*registers, file, clock));
    EXPECT_EQ(network.log(),
              (QStringList{writeLine(0x0609, 0x0200), writeLine(0x0216, 0x7531), writeLine(0x060A, 0x4F0F),
                           writeLine(0x0000, 0x0001), kWait, writeLine(0x0307, 0x0088)}));
    EXPECT_EQ(clock.yields(), 26);

    // 0x4F0F: chip 0 at 100M Full without pause, chip 1 at 100M Full symmetric.
    const PortConfigReading reading = refresh(26, 0);
    ASSERT_EQ(reading.value.size(), 26);
    EXPECT_EQ(reading.value[0].texts.mid(PortConfigColumn::SpeedDuplex, 2), QStringList({"100M Full", "none"}));
    EXPECT_EQ(reading.value[1].texts.mid(PortConfigColumn::SpeedDuplex, 2), QStringList({"100M Full", "Symmetric"}));

    // A file without the section still applies and waits.
    network.clearLog();
    portConfigSection().load(*registers, IniFile(dir.file("empty.kcf")), clock);
    EXPECT_EQ(network.log(), (QStringList{writeLine(0x0000, 0x0001), kWait}));

    // A failed write does not stop the load, and the first one is its result.
    network.clearLog();
    // Two writes fail, and the result names the earlier one with the value it was to write. The
    // wait and the trunk write still follow the failed write to 0x0000.
    sw.failOn(RegisterOp::Write, 0x0216);
    sw.failOn(RegisterOp::Write, 0x0000);
    const RegisterStatus loaded = portConfigSection().load(*registers, file, clock);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), (RegisterError{RegisterOp::Write, 0x0216, 0x7531, kMac}));
    EXPECT_EQ(network.log(),
              (QStringList{writeLine(0x0609, 0x0200), "write 0x0216 = 0x7531 failed", writeLine(0x060A, 0x4F0F),
                           "write 0x0000 = 0x0001 failed", kWait, writeLine(0x0307, 0x0088)}));
}

TEST_F(PortConfigTest, SaveConfigurationWritesThePortConfigSectionOfTheActiveSwitch) {
    ScopedWorkingDirectory dir;
    // The saved file takes its name from this identity, with the colons of the MAC address turned
    // into underscores.
    activeSwitch().setIdentity(kMac, 0x1234);
    DiscoveredSwitchCount = 1;
    setSampleRegisters();
    const QString path = ConfigFiles::saveActiveSwitchConfig(network).path;
    EXPECT_EQ(path, dir.file("0A_1B_2C_3D_4E_5F.kcf"));
    EXPECT_EQ(IniFile(path).readString(kSection, "Trunk", "<absent>"), "0x88");
    // The samples leave pair 12 at 0, so this shows that a register holding 0 still gets its key.
    EXPECT_EQ(IniFile(path).readString(kSection, "Speed+Pause_13", "<absent>"), "0x0");
}

} // namespace
