// The Port Status rows from register values: read order, texts, colours and
// the port map, against a table of registers instead of a switch.
#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"
#include "core/status/PortStatusRows.h"
#include "core/base/ListColors.h"
#include "support/FakeSwitch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

const MacAddress kMac = *MacAddress::fromText("02:00:00:00:10:01");

// A fake switch and its registers; records the reads.
struct Bench {
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});

    void set(int reg, int value) { sw.setReg(reg, value); }
    RegisterResult<QList<PortStatusRow>> rows(int ports, int variant) {
        return readPortStatusRows(*registers, ports, variant);
    }
    std::vector<int> reads() const {
        std::vector<int> regs;
        for (const RegisterAccess &access : network.accesses())
            regs.push_back(access.reg);
        return regs;
    }
};

std::vector<int> expectedReadOrder(int portCount) {
    std::vector<int> order;
    for (int k = 0; k < portCount / 2; ++k)
        order.push_back(0x020A + k);
    order.push_back(0x0307);
    for (int k = 0; k < portCount / 2; ++k) {
        order.push_back(0x0619 + k);
        if (k == 12)
            order.push_back(0x0100);
    }
    return order;
}

QStringList column(const QList<PortStatusRow> &rows, int col) {
    QStringList texts;
    for (const PortStatusRow &row : rows)
        texts.append(row.texts[col]);
    return texts;
}

TEST(PortStatusRows, ReadsEachRegisterOnceInOrderAndLabelsEveryPort) {
    struct Case {
        int ports;
        QStringList lastLabels;
    };
    for (const Case &c : {Case{24, {"23", "24"}}, Case{26, {"G1", "G2"}}}) {
        SCOPED_TRACE(c.ports);
        Bench sw;
        const auto rows = sw.rows(c.ports, 0);
        ASSERT_TRUE(rows);
        EXPECT_EQ(sw.reads(), expectedReadOrder(c.ports)); // 25 reads for 24 ports, 28 for 26
        ASSERT_EQ(rows->size(), c.ports);
        EXPECT_EQ(column(*rows, PortColumn).first(), "1");
        EXPECT_EQ(column(*rows, PortColumn).mid(c.ports - 2), c.lastLabels);
        for (const PortStatusRow &row : *rows)
            EXPECT_EQ(row.texts.size(), PortStatusColumnCount);
    }
}

TEST(PortStatusRows, TwentyFourPortsAreAllFastEthernet) {
    Bench sw;
    sw.set(0x0100, 0xC); // would make G1 and G2 fibre, but is not read
    const auto rows = sw.rows(24, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(column(*rows, PortTypeColumn), QStringList(24, "10/100TX"));
}

TEST(PortStatusRows, GigabitPortsTakeTheirInterfaceFromTheGigabitRegister) {
    Bench sw;
    sw.set(0x0100, 0x8); // bit 2 clear: G1 copper; bit 3 set: G2 fibre
    const auto rows = sw.rows(26, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[24].texts[PortTypeColumn], "1000TX(GMII)");
    EXPECT_EQ((*rows)[25].texts[PortTypeColumn], "1000FX(TBI)");
    EXPECT_EQ((*rows)[23].texts[PortTypeColumn], "10/100TX");
}

TEST(PortStatusRows, StatusAndBandwidthHalvesGoToTheirPorts) {
    Bench sw;
    // Pair 2 (chip ports 4, 5): port 4 up at 100M full with flow control,
    // port 5 down at speed code 3, half duplex, no flow control.
    sw.set(0x0619 + 2, (1 << 5 | 1 << 4 | 1 << 2 | 1) | (3 << 8));
    // Bandwidth pair 2: port 4 Rx 1 Tx 7; port 5 Rx 4 Tx 0.
    sw.set(0x020A + 2, (7 << 4 | 1) | (4 << 8));
    const auto rows = sw.rows(24, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[4], (PortStatusRow{{"5", "Up", "10/100TX", "100M Full", "enable", "8M bps", "128k bps", "None"},
                                         ListColor::GREEN,
                                         ListColor::DEF_TEXT}));
    EXPECT_EQ((*rows)[5], (PortStatusRow{{"6", "Down", "10/100TX", "NA Half", "disable", "no", "1M bps", "None"},
                                         ListColor::DEF_TEXT,
                                         ListColor::DEF_TEXT}));
}

TEST(PortStatusRows, TrunkGroupsShowInBlueOnTheirUserPorts) {
    struct Case {
        int variant;
        std::vector<int> trunkRows; // user ports of chip ports 0 and 1
    };
    for (const Case &c : {Case{0, {0, 1}}, Case{2, {0, 12}}, Case{1, {0, 1}}}) {
        SCOPED_TRACE(c.variant);
        Bench sw;
        sw.set(0x0307, 0x0001); // group 1: chip ports 0 and 1
        const auto rows = sw.rows(26, c.variant);
        ASSERT_TRUE(rows);
        for (int u = 0; u < 26; ++u) {
            const bool inTrunk = std::find(c.trunkRows.begin(), c.trunkRows.end(), u) != c.trunkRows.end();
            EXPECT_EQ((*rows)[u].texts[TrunkColumn], inTrunk ? "trunk1" : "None") << u;
            EXPECT_EQ((*rows)[u].trunkColor, inTrunk ? ListColor::BLUE : ListColor::DEF_TEXT) << u;
        }
    }
}

TEST(PortStatusRows, RowsFollowThePortMap) {
    Bench sw;
    sw.set(0x0619 + 0, 1 << 12); // chip port 1 up, chip port 0 down
    const auto rows = sw.rows(24, 2);
    ASSERT_TRUE(rows);
    // Variant 2: user port 13 (index 12) is chip port 1, user port 2 is chip port 2.
    EXPECT_EQ((*rows)[12].texts[PortColumn], "13");
    EXPECT_EQ((*rows)[12].texts[LinkedColumn], "Up");
    EXPECT_EQ((*rows)[12].linkedColor, ListColor::GREEN);
    EXPECT_EQ((*rows)[0].texts[LinkedColumn], "Down");
    EXPECT_EQ((*rows)[1].texts[LinkedColumn], "Down");
}

TEST(PortStatusRows, AFailedReadEndsTheReadingWithoutRows) {
    // The first read, the trunk read, and the gigabit read right after the last status pair.
    for (int failAt : {0, 13, 27}) {
        SCOPED_TRACE(failAt);
        Bench sw;
        const int failing = expectedReadOrder(26)[size_t(failAt)];
        sw.sw.failOn(RegisterOp::Read, failing);
        const auto rows = sw.rows(26, 0);
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error(), (RegisterError{RegisterOp::Read, failing, 0, kMac}));
        EXPECT_EQ(int(sw.reads().size()), failAt + 1); // nothing read after the failure
    }
}

} // namespace
