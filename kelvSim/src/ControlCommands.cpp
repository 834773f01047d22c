#include "ControlCommands.h"

#include "ProtocolText.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace kelvsim {
namespace {

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Command {
public:
    Command(Simulator &simulator, const std::string &line, Millis now) : sim_(simulator), now_(now) {
        std::istringstream in(line);
        for (std::string word; in >> word;)
            words_.push_back(word);
    }

    std::vector<std::string> run() {
        if (words_.empty())
            throw CommandError("empty command; try 'help'");
        const std::string &name = words_[0];
        if (name == "ping")
            return {"ok kelvSim"};
        if (name == "help")
            return help();
        if (name == "switches")
            return switches();
        if (name == "read")
            return {"ok " + hexText(target(1).read(address(2), now_))};
        if (name == "write")
            return target(1).write(address(2), value(3), now_), ok();
        if (name == "poke")
            return target(1).poke(address(2), value(3)), ok();
        if (name == "fault")
            return fault();
        if (name == "setting")
            return setting();
        if (name == "seed")
            return sim_.reseedFaults(static_cast<std::uint32_t>(number(1, 0xFFFFFFFF))), ok();
        if (name == "controller")
            return target(1).setController(flag(2)), ok();
        if (name == "restart")
            return restart();
        if (name == "mac")
            return programmedMac(target(1));
        if (name == "log")
            return log();
        throw CommandError("unknown command '" + name + "'; try 'help'");
    }

private:
    static std::vector<std::string> ok() { return {"ok"}; }

    const std::string &word(std::size_t index) const {
        if (index >= words_.size())
            throw CommandError("'" + words_[0] + "' needs more arguments; try 'help'");
        return words_[index];
    }

    std::uint64_t number(std::size_t index, std::uint64_t max) const {
        const auto n = parseNumber(word(index));
        if (!n || *n > max)
            throw CommandError("bad number '" + word(index) + "'");
        return *n;
    }
    bool flag(std::size_t index) const {
        if (word(index) == "1" || word(index) == "yes")
            return true;
        if (word(index) == "0" || word(index) == "no")
            return false;
        throw CommandError("expected 0 or 1, got '" + word(index) + "'");
    }
    std::uint16_t address(std::size_t index) const { return static_cast<std::uint16_t>(number(index, 0xFFFF)); }
    std::uint32_t value(std::size_t index) const { return static_cast<std::uint32_t>(number(index, 0xFFFFFFFF)); }

    SimSwitch &target(std::size_t index) {
        const auto mac = parseMac(word(index));
        if (!mac)
            throw CommandError("bad MAC address '" + word(index) + "'");
        SimSwitch *sw = sim_.find(*mac);
        if (!sw)
            throw CommandError("no simulated switch " + formatMac(*mac));
        sw->advance(now_);
        return *sw;
    }

    std::vector<std::string> switches() {
        std::vector<std::string> lines{"ok " + std::to_string(sim_.switches().size())};
        for (auto &sw : sim_.switches()) {
            sw.advance(now_);
            const auto &p = sw.profile();
            lines.push_back("mac=" + formatMac(p.mac) + " name=" + p.name + " key=" + hexText(sw.key()) +
                            " ports=" + std::to_string(p.portCount) + " port_map=" + std::to_string(p.portMapVariant) +
                            " controller=" + (sw.controller() ? "1" : "0") + " restarting=" +
                            (sw.restarting() ? "1" : "0") + " restarts=" + std::to_string(sw.restartCount()) +
                            " neighbours=" + std::to_string(p.neighbours.size()));
        }
        return lines;
    }

    // fault TARGET            -> the switch's faults
    // fault TARGET NAME VALUE -> change; TARGET is a MAC or "all"
    std::vector<std::string> fault() {
        if (words_.size() == 2)
            return {"ok " + describe(target(1).faults)};
        const std::string &name = word(2), &text = word(3);
        try {
            if (word(1) == "all")
                for (auto &sw : sim_.switches())
                    applyFault(sw.faults, name, text);
            else
                applyFault(target(1).faults, name, text);
        } catch (const std::invalid_argument &error) {
            throw CommandError(error.what());
        }
        return ok();
    }

    std::vector<std::string> setting() {
        if (words_.size() == 1)
            return {"ok " + describe(sim_.settings())};
        try {
            applySetting(sim_.settings(), word(1), word(2));
        } catch (const std::invalid_argument &error) {
            throw CommandError(error.what());
        }
        return ok();
    }

    // restart MAC      -> the switch's restart state
    // restart MAC now  -> restarts it as a set of bit 1 of 0x0000 does, then the state
    std::vector<std::string> restart() {
        SimSwitch &sw = target(1);
        if (words_.size() > 2) {
            if (words_[2] != "now")
                throw CommandError("use 'restart MAC' or 'restart MAC now'");
            sw.write(reg::ResetControl, bits::Restart, now_);
        }
        return restartState(sw);
    }

    static std::vector<std::string> restartState(const SimSwitch &sw) {
        return {"ok restarting=" + std::string(sw.restarting() ? "1" : "0") +
                " restarts=" + std::to_string(sw.restartCount()) + " saved=" + (sw.hasSnapshot() ? "1" : "0")};
    }

    static std::vector<std::string> programmedMac(const SimSwitch &sw) {
        const auto mac = sw.programmedMac();
        std::string taken;
        for (int i = 0; i < 6; ++i)
            if (sw.programmedBytes()[i])
                taken += (taken.empty() ? "" : ",") + std::to_string(i);
        return {"ok programmed=" + (mac ? formatMac(*mac) : std::string("none")) +
                " bytes=" + (taken.empty() ? "none" : taken)};
    }

    // log | log since SEQ | log clear
    std::vector<std::string> log() {
        if (words_.size() > 1 && words_[1] == "clear")
            return sim_.clearLog(), ok();
        std::uint64_t after = 0;
        if (words_.size() > 1) {
            if (words_[1] != "since")
                throw CommandError("use 'log', 'log since SEQ' or 'log clear'");
            after = number(2, UINT64_MAX);
        }
        std::vector<std::string> lines{"ok"};
        for (const auto &record : sim_.log())
            if (record.sequence > after)
                lines.push_back(formatRecord(record));
        lines[0] = "ok " + std::to_string(lines.size() - 1);
        return lines;
    }

    static std::vector<std::string> help() {
        return {"ok",
                "ping",
                "switches",
                "read MAC REG",
                "write MAC REG VALUE      (as a set frame does)",
                "poke MAC REG VALUE       (plain storage, no side effects)",
                "fault MAC|all [NAME VALUE]   names: drop duplicate late malformed drop_request (percent) delay "
                "copy_delay (ms)",
                "                         silent (0/1) drop_next_reply drop_next_request (count)",
                "setting [NAME VALUE]     names: restart_ms save_ms mac_ack_ms late_ms (ms or never)",
                "seed N                   restart the fault dice from seed N",
                "controller MAC 0|1",
                "restart MAC [now]        restart state; with now, restarts it first (as 0x0000 bit 1)",
                "mac MAC                  programmed MAC address",
                "log | log since SEQ | log clear"};
    }

    Simulator &sim_;
    Millis now_;
    std::vector<std::string> words_;
};

} // namespace

std::string executeControl(Simulator &simulator, const std::string &line, Millis now) {
    std::vector<std::string> lines;
    try {
        lines = Command(simulator, line, now).run();
    } catch (const CommandError &error) {
        lines = {std::string("error ") + error.what()};
    }
    std::string reply;
    for (const auto &l : lines)
        reply += l + "\n";
    return reply + ".\n";
}

} // namespace kelvsim
