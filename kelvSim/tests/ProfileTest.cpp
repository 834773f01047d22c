#include "Profile.h"

#include <gtest/gtest.h>
#include <set>

using namespace kelvsim;

namespace {

const SwitchProfile &named(const Profile &profile, const std::string &name) {
    for (const auto &sw : profile.switches)
        if (sw.name == name)
            return sw;
    throw std::runtime_error("no switch " + name);
}

std::uint32_t reg(const SwitchProfile &sw, std::uint16_t address) {
    const auto found = sw.registers.find(address);
    return found == sw.registers.end() ? 0 : found->second;
}

} // namespace

TEST(Profile, DemoDescribesThreeSwitchesInAChain) {
    const Profile demo = loadProfile(KELV_SIM_PROFILES "/demo.ini");
    ASSERT_EQ(demo.switches.size(), 3u);
    const auto &core = named(demo, "core"), &access = named(demo, "access"), &edge = named(demo, "edge");

    // 0x0206: variant in bits 2-4, layout 1 (24 ports) in bits 5-7.
    EXPECT_EQ(reg(core, 0x0206), 0x00u);
    EXPECT_EQ(reg(access, 0x0206), 1u << 2 | 1u << 5);
    EXPECT_EQ(reg(edge, 0x0206), 2u << 2);
    EXPECT_EQ(reg(core, 0x0006), 0x2u);
    EXPECT_EQ(reg(access, 0x0006), 0x1u); // acknowledged: the demo starts without a reset warning

    // Uplinks name other switches; the chain ends at an unmanaged device.
    ASSERT_EQ(access.neighbours.size(), 1u);
    EXPECT_EQ(access.neighbours[0].uplinkMac, core.mac);
    EXPECT_EQ(access.neighbours[0].uplinkPort, 5);
    EXPECT_EQ(edge.neighbours[0].uplinkMac, access.mac);
    EXPECT_EQ(core.neighbours[0].uplinkMac, (MacAddress{0x02, 0x00, 0x5E, 0x00, 0x00, 0xFE}));
}

TEST(Profile, PortKeysBecomeStatusFaultAndReportRegisters) {
    const Profile profile = parseProfile(R"(
[switch s]
mac = 02:00:00:00:00:09
link_up = 0,3
duplex = half
port.0 = full
port.3 = up 10 half noflow
port.25 = up
gigabit = fibre copper
faults = trunk gphy2_absent
trunk_warnings = 1,8
loop_ports = 2,23
router_ports = 0,25
traffic = 1000 2000
reg.0x0607 = 0x12
)",
                                         "inline");
    const auto &sw = profile.switches.at(0);
    EXPECT_EQ(reg(sw, 0x0619), 0x0035u | 0x0001u << 8); // port 0: 100M full link flow; port 1 down at 100M
    EXPECT_EQ(reg(sw, 0x061A), 0x0001u | 0x0010u << 8); // port 2 down at 100M; port 3: 10M half link
    EXPECT_EQ(reg(sw, 0x0625), 0x0002u | 0x0032u << 8); // G1 down at 1000M; G2 1000M half (general key) link flow
    EXPECT_EQ(reg(sw, 0x0100), 0x4u);
    EXPECT_EQ(reg(sw, 0x0102), 1u << 1 | 1u << 4 | 1u << 5 | 1u << 12);
    EXPECT_EQ(reg(sw, 0x0101), 1u << 2 | 1u << 23);
    EXPECT_EQ(reg(sw, 0x0309), 1u | 1u << 25);
    EXPECT_EQ(reg(sw, 0x0607), 0x12u);
    EXPECT_EQ(reg(sw, 0x0209), kDefaultKey);
    EXPECT_EQ(sw.traffic[0].txBytes, 2000u);
    EXPECT_EQ(sw.traffic[1].txBytes, 0u) << "no traffic on a port without link";
}

TEST(Profile, ScaleFillsTheLinkTableWithDistinctLinks) {
    const Profile scale = loadProfile(KELV_SIM_PROFILES "/scale.ini");
    ASSERT_EQ(scale.switches.size(), 128u);
    std::set<std::pair<MacAddress, int>> links;
    std::set<MacAddress> macs;
    for (const auto &sw : scale.switches) {
        macs.insert(sw.mac);
        for (const auto &n : sw.neighbours)
            links.insert({n.uplinkMac, n.uplinkPort});
    }
    EXPECT_EQ(links.size(), 512u);
    for (const auto &[mac, port] : links)
        EXPECT_TRUE(macs.count(mac));
}

TEST(Profile, BrokenProfilesAreRefusedWithTheLineAndTheProblem) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"[switch a]\nmac = 02:00:00:00:00:01\nports = 25\n", "x:3: 'ports' must be 24 or 26"},
        {"[switch a]\nmac = 02:00:00:00:00:0G\n", "x:2: 'mac' needs a MAC address"},
        {"[switch a]\nmac = 02:00:00:00:00:01\ncolour = red\n", "x:3: unknown key 'colour'"},
        {"[switch a]\nkey = 1\n", "x:1: [switch a] has no 'mac'"},
        {"[switch a]\nmac = 02:00:00:00:00:01\nuplink = 1 nobody 2\n", "x:3: 'uplink': 'nobody' is neither"},
        {"[switch a]\nmac = 02:00:00:00:00:01\nlink_up = 3-30\n", "x:3: 'link_up': bad port list"},
        {"[switch a]\nmac = 02:00:00:00:00:01\n[switch b]\nmac = 02:00:00:00:00:01\n",
         "x:3: two switches have the MAC"},
        {"[simulator]\nsave_ms = soon\n[switch a]\nmac = 02:00:00:00:00:01\n", "x:2: setting 'save_ms': bad value"},
        {"[faults]\ndrop = 101\n", "x:2: fault 'drop': bad value"},
        {"[switch a]\nmac = 02:00:00:00:00:01\nreg.0x0710 = 5\n", "x:3: 'reg.0x0710': counters run by themselves"},
        {"[switches]\n", "x:1: unknown section [switches]"},
        {"mac = 02:00:00:00:00:01\n", "x:1: key outside of a section"},
        {"[switch a\n", "x:1: bad section header"},
        {"[simulator]\nseed = 3\n", "x: the profile has no switches"},
    };
    for (const auto &c : cases) {
        try {
            parseProfile(c.text, "x");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ProfileError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << "message: " << error.what() << "\nexpected: " << c.message;
        }
    }
    EXPECT_THROW(loadProfile("/nonexistent/profile.ini"), ProfileError);
}
