// The dissector over a capture that kelvSim wrote on the test bench: the
// test makes a hello, a get and a set, then has the switches send bad
// replies, and reads tshark's decoding of every frame.
#include "BenchEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs tshark with the dissector script over the capture and compares what it prints with what the
// frames should hold. The bench environment registered here is set up before the first test; the
// suite's set-up then makes the traffic and decodes the capture once into a shared list of field
// maps. The tests pick frames from that list by field value. Those for good frames compare the
// remaining fields as a whole, so an extra or missing field fails as well as a wrong one.
const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

constexpr int kKey = kelvtest::demo::Key;
const unsigned char *const kCore = kelvtest::demo::Core.data();
const unsigned char *const kAccess = kelvtest::demo::Access.data();

// The fields of one frame as tshark shows them, by field name.
using Frame = std::map<std::string, std::string>;

// The order matters: it sets the order of the columns tshark is asked for, and the rows are split
// back by the same list.
const std::vector<std::string> kFields{"frame.number",
                                       "frame.len",
                                       "eth.src",
                                       "eth.dst",
                                       "osprel.opcode",
                                       "osprel.reply",
                                       "osprel.operation",
                                       "osprel.key",
                                       "osprel.register",
                                       "osprel.value",
                                       "osprel.chip",
                                       "osprel.vendor",
                                       "osprel.downlink_port",
                                       "osprel.uplink",
                                       "osprel.uplink_port",
                                       "osprel.request_in",
                                       "osprel.reply_in",
                                       "_ws.col.Info",
                                       "_ws.expert.message"};

struct Tshark {
    int status = -1;
    std::string out;
};

Tshark tshark(const std::string &arguments) {
    // Two passes (-2) let a request show the number of a reply that comes later in the capture,
    // and -n keeps addresses numeric. Standard error is merged in, so tshark's complaints reach
    // the text the tests search and print. The command goes through the shell, so arguments must
    // already be quoted as the shell needs.
    const std::string command =
        std::string(TSHARK) + " -2 -n -r " CAPTURE " -X lua_script:" DISSECTOR " " + arguments + " 2>&1";
    Tshark result;
    // When the pipe cannot be opened the status stays -1, which the callers' checks for 0 report
    // as a failure.
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    result.status = pclose(pipe);
    return result;
}

std::vector<Frame> decodedFrames() {
    // One row a frame, cells parted by tabs; occurrence=f keeps the first value only where a field
    // occurs more than once, so a cell holds a single value.
    std::string arguments = "-T fields -E separator=/t -E occurrence=f";
    for (const std::string &field : kFields)
        arguments += " -e " + field;
    const Tshark result = tshark(arguments);
    EXPECT_EQ(result.status, 0) << result.out;
    std::vector<Frame> frames;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // tshark's warning about running as root arrives with the merged error output and would
        // otherwise be taken for a frame.
        if (line.rfind("Running as user", 0) == 0)
            continue;
        Frame frame;
        std::istringstream cells(line);
        std::string cell;
        for (const std::string &field : kFields) {
            std::getline(cells, cell, '\t');
            // A field the frame lacks is left out of the map instead of stored empty, so whole-map
            // comparisons also prove its absence.
            if (!cell.empty())
                frame[field] = cell;
            // Once the row is used up, getline leaves the string as it was; without this, the last
            // value would be repeated in every field after it.
            cell.clear();
        }
        frames.push_back(frame);
    }
    return frames;
}

// The frames whose fields include all of `match`.
std::vector<Frame> framesWith(const std::vector<Frame> &frames, const Frame &match) {
    std::vector<Frame> found;
    for (const Frame &frame : frames) {
        // An empty match selects every frame, and a field the frame lacks counts as a mismatch.
        bool all = true;
        for (const auto &[field, value] : match)
            all = all && frame.count(field) && frame.at(field) == value;
        if (all)
            found.push_back(frame);
    }
    return found;
}

// Works on its own copy, so the shared frames stay whole for the other tests; names the frame
// lacks are ignored.
Frame without(Frame frame, std::initializer_list<const char *> fields) {
    for (const char *field : fields)
        frame.erase(field);
    return frame;
}

class Dissector : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failed assertion leaves only this function, with the list of frames still empty.
        ASSERT_TRUE(kelvtest::eventually([] { return kelvtest::switchCount() == 3; }));
        int value = 0;
        // The get checks that the set took effect and also supplies the request and reply that the
        // first test looks up. That test expects exactly one set in the capture and one get of
        // 0x0607, so more such traffic here would break it.
        opSetSwitchRegister(kCore, kKey, 0x0607, 0x12);
        ASSERT_EQ(opGetSwitchRegister(kCore, kKey, 0x0607, &value), 0);
        ASSERT_EQ(value, 0x12);
        // Every kind of bad reply the simulator makes, one after the other.
        auto sim = kelvsim::SimControl::fromEnvironment();
        sim.setFaultAll(kelvsim::fault::Malformed, "100");
        // The results go unchecked because the replies are bad on purpose. The last test looks for
        // a 63-byte frame, a 64-byte frame and a reply with opcode 0x82 among them.
        for (int i = 0; i < 5; ++i)
            opGetSwitchRegister(kAccess, kKey, 0x0206, &value);
        sim.setFaultAll(kelvsim::fault::Malformed, "0");
        // Decoding comes last, since tshark sees only what the capture holds by then.
        frames_ = decodedFrames();
    }
    static std::vector<Frame> frames_;
};
std::vector<Frame> Dissector::frames_;

TEST_F(Dissector, GetAndSetShowKeyRegisterAndValueAndTheReplyItsRequest) {
    const auto set = framesWith(frames_, {{"osprel.opcode", "0x02"}});
    ASSERT_EQ(set.size(), 1u);
    // The frame number depends on the traffic before it and is left out. No reply_in is listed, so
    // a set linked to a reply would fail here.
    EXPECT_EQ(without(set[0], {"frame.number"}), (Frame{{"frame.len", "60"},
                                                        {"eth.src", "02:00:00:00:00:01"},
                                                        {"eth.dst", "02:00:00:00:10:01"},
                                                        {"osprel.opcode", "0x02"},
                                                        {"osprel.reply", "0"},
                                                        {"osprel.operation", "2"},
                                                        {"osprel.key", "0x1234"},
                                                        {"osprel.register", "0x0607"},
                                                        {"osprel.value", "0x00000012"},
                                                        {"_ws.col.Info", "Set 0x0607 = 0x00000012"}}));

    const auto get = framesWith(frames_, {{"osprel.opcode", "0x01"}, {"osprel.register", "0x0607"}});
    // A reply carries its request's opcode with the top bit set: 0x01 comes back as 0x81, shown as
    // reply 1 and operation 1.
    const auto reply = framesWith(frames_, {{"osprel.opcode", "0x81"}, {"osprel.register", "0x0607"}});
    ASSERT_EQ(get.size(), 1u);
    ASSERT_EQ(reply.size(), 1u);
    // The numbers change from run to run, so they are taken from the frames and built into the
    // expected links: each frame must name the other.
    const std::string request = get[0].at("frame.number"), answer = reply[0].at("frame.number");
    EXPECT_EQ(without(get[0], {"frame.number", "eth.src", "eth.dst", "frame.len"}),
              (Frame{{"osprel.opcode", "0x01"},
                     {"osprel.reply", "0"},
                     {"osprel.operation", "1"},
                     {"osprel.key", "0x1234"},
                     {"osprel.register", "0x0607"},
                     {"osprel.reply_in", answer},
                     {"_ws.col.Info", "Get 0x0607 (reply in " + answer + ")"}}));
    // The reply's key is left out of the comparison, so its value is not checked.
    EXPECT_EQ(without(reply[0], {"frame.number", "osprel.key", "frame.len"}),
              (Frame{{"eth.src", "02:00:00:00:10:01"},
                     {"eth.dst", "02:00:00:00:00:01"},
                     {"osprel.opcode", "0x81"},
                     {"osprel.reply", "1"},
                     {"osprel.operation", "1"},
                     {"osprel.register", "0x0607"},
                     {"osprel.value", "0x00000012"},
                     {"osprel.request_in", request},
                     {"_ws.col.Info", "Get reply 0x0607 = 0x00000012 (request in " + request + ")"}}));
}

TEST_F(Dissector, AHelloReplyShowsChipVendorAndNeighbourAndItsHello) {
    const auto hellos = framesWith(frames_, {{"osprel.opcode", "0x00"}, {"eth.dst", "ff:ff:ff:ff:ff:ff"}});
    ASSERT_FALSE(hellos.empty());
    // The fault was on for all switches, so the length keeps out any reply of the wrong size.
    const auto replies =
        framesWith(frames_, {{"osprel.opcode", "0x80"}, {"eth.src", "02:00:00:00:10:01"}, {"frame.len", "60"}});
    ASSERT_FALSE(replies.empty());
    // Several hellos may have been sent; the first reply from core must point to the first of
    // them.
    const std::string request = hellos[0].at("frame.number");
    // The field shows the vendor in lower-case hex and the info column in upper case, so
    // 0x4b454c56 and 0x4B454C56 are both expected.
    EXPECT_EQ(without(replies[0], {"frame.number", "osprel.key", "eth.dst", "frame.len"}),
              (Frame{{"eth.src", "02:00:00:00:10:01"},
                     {"osprel.opcode", "0x80"},
                     {"osprel.reply", "1"},
                     {"osprel.operation", "0"},
                     {"osprel.chip", "0x2426"},
                     {"osprel.vendor", "0x4b454c56"},
                     {"osprel.downlink_port", "24"},
                     {"osprel.uplink", "02:00:5e:00:00:fe"},
                     {"osprel.uplink_port", "3"},
                     {"osprel.request_in", request},
                     {"_ws.col.Info", "Hello reply: chip 0x2426, vendor 0x4B454C56, port 24 on 02:00:5e:00:00:fe port "
                                      "3 (request in " +
                                          request + ")"}}));
}

TEST_F(Dissector, BadFramesAreMarkedMalformedWithoutALuaError) {
    for (const char *length : {"63", "64"}) {
        const auto bad = framesWith(frames_, {{"frame.len", length}, {"eth.src", "02:00:00:00:10:02"}});
        ASSERT_FALSE(bad.empty()) << length;
        EXPECT_EQ(bad[0].at("_ws.expert.message"),
                  std::string("A ") + length + "-byte frame, not 60: the library ignores it");
    }
    // A set reply, which the library ignores, is decoded and noted.
    const auto setReply = framesWith(frames_, {{"osprel.opcode", "0x82"}});
    ASSERT_FALSE(setReply.empty());
    // The reply answers a get of 0x0206, and the register must still be decoded although the
    // opcode says set.
    EXPECT_EQ(setReply[0].at("osprel.register"), "0x0206");
    EXPECT_EQ(setReply[0].at("_ws.expert.message"), "A reply the library does not use");

    // A good exit status is not enough here: the detailed output of every frame is searched for an
    // error from the script as well.
    const Tshark verbose = tshark("-V");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out.find("Lua Error"), std::string::npos) << verbose.out.substr(0, 2000);
    // Checks that the bad-length mark works as a display filter; the newline ends the number, so
    // 630 would not pass for 63.
    const Tshark malformed = tshark("-Y osprel.bad_length -T fields -e frame.len");
    EXPECT_NE(malformed.out.find("63\n"), std::string::npos);
    EXPECT_NE(malformed.out.find("64\n"), std::string::npos);
}

} // namespace
