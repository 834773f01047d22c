// The fault registers as the Fault Information page shows them: the four
// fields and the warning lines for register values under several port maps,
// and the loop ports and read failures of a fill on a fake switch.
#include "core/diag/FaultInformation.h"
#include "support/FakeSwitch.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kSwitch = testMac("02:00:00:00:10:01");

TEST(FaultStatus, FieldsAndWarningLinesFollowTheRegisterAndThePortMap) {
    struct Case {
        int value;
        int variant;
        FaultStatus shown;
    };
    const Case cases[] = {
        {0x0000, 0, {"Pass", "Pass", "Exist", "Exist", {"none"}}},
        // A PHY or fault bit without a group warning: an empty list, no "none".
        {0x0010, 0, {"Pass", "Pass", "Exist", "Not exist", {}}},
        {0x0008, 0, {"Pass", "Pass", "Not exist", "Exist", {}}},
        {0x0002, 0, {"Fail", "Pass", "Exist", "Exist", {}}},
        {0x0004, 0, {"Pass", "Fail", "Exist", "Exist", {}}},
        {0x0001, 0, {"Pass", "Pass", "Exist", "Exist", {}}}, // bit 0 means nothing, yet the value is not 0
        {0x1FE0,
         0,
         {"Pass",
          "Pass",
          "Exist",
          "Exist",
          {"Link warning {port 1,2}", "Link warning {port 3,4}", "Link warning {port 5,6,7,8}",
           "Link warning {port 9,10,11,12}", "Link warning {port 13,14,15,16}", "Link warning {port 17,18,19,20}",
           "Link warning {port 21,22,23,24}", "Link warning {port G1,G2}"}}},
        // Neighbours swapped: chip port 0 is port 2; numbers in chip port order.
        {0x00A6, 1, {"Fail", "Fail", "Exist", "Exist", {"Link warning {port 2,1}", "Link warning {port 6,5,8,7}"}}},
        // Even chip ports first: chip port 1 is port 13.
        {0x0838,
         2,
         {"Pass", "Pass", "Not exist", "Not exist", {"Link warning {port 1,13}", "Link warning {port 11,23,12,24}"}}},
        {0x1000, 3, {"Pass", "Pass", "Exist", "Exist", {"Link warning {port G1,G2}"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::asprintf("0x%04x, variant %d", c.value, c.variant).toStdString());
        const FaultStatus status = FaultStatus::fromRegister(c.value, c.variant);
        EXPECT_EQ(status.trunkPortTest, c.shown.trunkPortTest);
        EXPECT_EQ(status.networkLoopTest, c.shown.networkLoopTest);
        EXPECT_EQ(status.gigaPhy1, c.shown.gigaPhy1);
        EXPECT_EQ(status.gigaPhy2, c.shown.gigaPhy2);
        EXPECT_EQ(status.warningLines, c.shown.warningLines);
    }
}

TEST(FaultReading, ReadsBothRegistersAndKeepsWhatEachReadGot) {
    struct Case {
        const char *name;
        PortLayout layout;
        int loops;
        std::optional<int> failing; // register whose read fails
        QStringList log;
        bool hasStatus;
        std::optional<PortSet> loopPorts;
    };
    const Case cases[] = {
        {"26 ports, identity",
         {0, 26},
         0x03000005,
         std::nullopt,
         {"read 0x0102 -> 0x0004", "read 0x0101 -> 0x3000005"},
         true,
         PortSet{0, 2, 24, 25}},
        // On 24 ports only bits 0-23 count; chip port 0 is port 2 under variant 1.
        {"24 ports, swapped",
         {1, 24},
         0x03800001,
         std::nullopt,
         {"read 0x0102 -> 0x0004", "read 0x0101 -> 0x3800001"},
         true,
         PortSet{1, 22}},
        {"status read fails",
         {0, 26},
         0x0001,
         0x0102,
         {"read 0x0102 failed", "read 0x0101 -> 0x0001"},
         false,
         PortSet{0}},
        {"loop read fails",
         {0, 26},
         0x0001,
         0x0101,
         {"read 0x0102 -> 0x0004", "read 0x0101 failed"},
         true,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork network;
        FakeSwitch &sw = network.add(kSwitch).with(0x0102, 0x0004).with(0x0101, c.loops);
        if (c.failing)
            sw.failOn(RegisterOp::Read, *c.failing);
        const auto registers = network.registers({kSwitch, 0x1234});
        const FaultReading reading = readFaults(*registers, c.layout);
        EXPECT_EQ(network.log(), c.log);
        EXPECT_EQ(reading.status.has_value(), c.hasStatus);
        if (c.hasStatus)
            EXPECT_EQ(*reading.status, FaultStatus::fromRegister(0x0004, c.layout.variant));
        EXPECT_EQ(reading.loopPorts, c.loopPorts);
    }
}

} // namespace
