#include "Profile.h"

#include "RegisterEncoding.h"
#include "Registers.h"

#include <fstream>
#include <set>
#include <sstream>

namespace kelvsim {
namespace {

// Everything a [switch] section can say, before it is turned into registers.
struct SwitchSpec {
    SwitchProfile profile;
    int line = 0; // of its section, for errors about the switch as a whole
    bool hasMac = false;
    std::vector<std::pair<std::string, int>> uplinkLines; // text, line
    bool uplinksFromDefaults = true;
    SwitchHardware hardware;
    std::map<int, std::vector<IniEntry>> portOverrides; // applied over the general port keys
    std::map<int, PortTraffic> trafficOverrides;
    PortTraffic traffic;
    std::map<std::uint16_t, std::uint32_t> registerOverrides;
};

class Reader {
public:
    Reader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void fail(int line, const std::string &problem) const {
        throw ProfileError(origin_ + ":" + std::to_string(line) + ": " + problem);
    }

    std::uint64_t number(const IniEntry &e, std::uint64_t max) const {
        const auto n = parseNumber(e.value);
        if (!n || *n > max)
            fail(e.line, "'" + e.key + "' needs a number up to " + std::to_string(max) + ", got '" + e.value + "'");
        return *n;
    }

    bool yesNo(const IniEntry &e) const {
        if (e.value == "yes" || e.value == "1" || e.value == "true")
            return true;
        if (e.value == "no" || e.value == "0" || e.value == "false")
            return false;
        fail(e.line, "'" + e.key + "' needs yes or no, got '" + e.value + "'");
    }

    MacAddress mac(const IniEntry &e) const {
        const auto m = parseMac(e.value);
        if (!m)
            fail(e.line, "'" + e.key + "' needs a MAC address like 02:00:00:00:10:01, got '" + e.value + "'");
        return *m;
    }

    // "0-7,24" or "none" or "all": chip port indices as a bit set.
    std::uint32_t portSet(const IniEntry &e, int limit = kChipPorts) const {
        if (e.value == "none" || e.value.empty())
            return 0;
        if (e.value == "all")
            return (1u << limit) - 1;
        std::uint32_t bits = 0;
        std::istringstream parts(e.value);
        std::string part;
        while (std::getline(parts, part, ',')) {
            const auto dash = part.find('-');
            const auto first = parseNumber(trimmed(part.substr(0, dash)));
            const auto last = dash == std::string::npos ? first : parseNumber(trimmed(part.substr(dash + 1)));
            if (!first || !last || *first > *last || *last >= std::uint64_t(limit))
                fail(e.line, "'" + e.key + "': bad port list '" + e.value + "' (ports 0-" + std::to_string(limit - 1) +
                                 ", like 0-7,24)");
            for (auto p = *first; p <= *last; ++p)
                bits |= 1u << p;
        }
        return bits;
    }

    static std::string trimmed(std::string text) {
        while (!text.empty() && text.front() == ' ')
            text.erase(text.begin());
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    static std::vector<std::string> words(const std::string &text) {
        std::istringstream in(text);
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    }

    PortTraffic traffic(const IniEntry &e) const {
        const auto w = words(e.value);
        if (w.size() != 2 && w.size() != 5)
            fail(e.line, "'" + e.key + "' needs 'RX_BYTES TX_BYTES [DROPS CRC COLLISIONS]' per second");
        std::array<std::uint32_t, 5> v{};
        for (std::size_t i = 0; i < w.size(); ++i) {
            const auto n = parseNumber(w[i]);
            if (!n || *n > 0xFFFFFFFFull)
                fail(e.line, "'" + e.key + "': bad rate '" + w[i] + "'");
            v[i] = static_cast<std::uint32_t>(*n);
        }
        return {v[0], v[1], v[2], v[3], v[4]};
    }

    // "up 100 full flow", "down", "up 1000 half noflow": any order after up/down.
    PortState portState(const IniEntry &e, PortState state) const {
        const auto w = words(e.value);
        if (w.empty())
            fail(e.line, "'" + e.key + "' needs 'up' or 'down'");
        for (const auto &word : w) {
            if (word == "up")
                state.up = true;
            else if (word == "down")
                state.up = false;
            else if (word == "10")
                state.speedCode = 0;
            else if (word == "100")
                state.speedCode = 1;
            else if (word == "1000")
                state.speedCode = 2;
            else if (word == "full")
                state.fullDuplex = true;
            else if (word == "half")
                state.fullDuplex = false;
            else if (word == "flow")
                state.flowControl = true;
            else if (word == "noflow")
                state.flowControl = false;
            else
                fail(e.line,
                     "'" + e.key + "': unknown word '" + word + "' (up down 10 100 1000 full half flow noflow)");
        }
        return state;
    }

    int portSuffix(const IniEntry &e, std::size_t prefixLength) const {
        const auto n = parseNumber(std::string_view(e.key).substr(prefixLength));
        if (!n || *n >= kChipPorts)
            fail(e.line, "'" + e.key + "': port must be 0-25");
        return static_cast<int>(*n);
    }

    void applySwitchKey(SwitchSpec &spec, const IniEntry &e, bool isDefaults) const {
        auto &p = spec.profile;
        const std::string &k = e.key;
        if (k == "mac" && !isDefaults) {
            p.mac = mac(e);
            spec.hasMac = true;
        } else if (k == "key")
            p.key = static_cast<std::uint16_t>(number(e, 0xFFFF));
        else if (k == "chip_id")
            p.chipId = static_cast<std::uint16_t>(number(e, 0xFFFF));
        else if (k == "vendor_id")
            p.vendorId = static_cast<std::uint32_t>(number(e, 0xFFFFFFFF));
        else if (k == "ports") {
            const auto n = number(e, 26);
            if (n != 24 && n != 26)
                fail(e.line, "'ports' must be 24 or 26");
            p.portCount = static_cast<int>(n);
        } else if (k == "port_map")
            p.portMapVariant = static_cast<int>(number(e, 7));
        else if (k == "controller")
            p.controller = yesNo(e);
        else if (k == "uplink") {
            if (spec.uplinksFromDefaults && !isDefaults)
                spec.uplinkLines.clear();
            spec.uplinksFromDefaults = isDefaults;
            spec.uplinkLines.emplace_back(e.value, e.line);
        } else if (k == "link_up") {
            const auto bits = portSet(e);
            for (int c = 0; c < kChipPorts; ++c)
                spec.hardware.ports[c].up = bits >> c & 1;
        } else if (k == "speed") {
            PortState s = portState({k, "up " + e.value, e.line}, {});
            for (auto &port : spec.hardware.ports)
                port.speedCode = s.speedCode;
        } else if (k == "duplex") {
            const bool full = portState({k, "up " + e.value, e.line}, {}).fullDuplex;
            for (auto &port : spec.hardware.ports)
                port.fullDuplex = full;
        } else if (k == "flow_control") {
            const bool on = yesNo(e);
            for (auto &port : spec.hardware.ports)
                port.flowControl = on;
        } else if (k.rfind("port.", 0) == 0) {
            portState(e, {}); // checked now, applied once the general keys are known
            spec.portOverrides[portSuffix(e, 5)].push_back(e);
        } else if (k == "gigabit") {
            const auto w = words(e.value);
            if (w.size() != 2)
                fail(e.line, "'gigabit' needs two words for G1 and G2: copper or fibre");
            for (int g = 0; g < 2; ++g) {
                if (w[g] != "copper" && w[g] != "fibre")
                    fail(e.line, "'gigabit': '" + w[g] + "' is not copper or fibre");
                spec.hardware.gigabitFibre[g] = w[g] == "fibre";
            }
        } else if (k == "faults") {
            spec.hardware.faultBits = 0;
            for (const auto &word : words(e.value)) {
                if (word == "trunk")
                    spec.hardware.faultBits |= bits::TrunkFault;
                else if (word == "loop")
                    spec.hardware.faultBits |= bits::LoopFault;
                else if (word == "gphy1_absent")
                    spec.hardware.faultBits |= bits::GigaPhy1Absent;
                else if (word == "gphy2_absent")
                    spec.hardware.faultBits |= bits::GigaPhy2Absent;
                else if (word != "none")
                    fail(e.line, "'faults': unknown fault '" + word + "' (trunk loop gphy1_absent gphy2_absent)");
            }
        } else if (k == "trunk_warnings") {
            const auto groups = portSet({k, e.value, e.line}, 9);
            if (groups & 1)
                fail(e.line, "'trunk_warnings': trunk groups are 1-8");
            spec.hardware.faultBits = (spec.hardware.faultBits & bits::FaultKinds) | (groups >> 1)
                                                                                         << bits::TrunkWarningShift;
        } else if (k == "loop_ports")
            spec.hardware.loopPorts = portSet(e);
        else if (k == "router_ports")
            spec.hardware.routerPorts = portSet(e);
        else if (k == "traffic")
            spec.traffic = traffic(e);
        else if (k.rfind("traffic.", 0) == 0)
            spec.trafficOverrides[portSuffix(e, 8)] = traffic(e);
        else if (k == "frame_size")
            p.frameSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, number(e, 65535)));
        else if (k == "counter_start") {
            p.counterStart = e.value == "near_wrap" ? 0xFFFF0000u : static_cast<std::uint32_t>(number(e, 0xFFFFFFFF));
        } else if (k.rfind("reg.", 0) == 0) {
            const auto reg = parseNumber(std::string_view(k).substr(4));
            if (!reg || *reg > 0xFFFF)
                fail(e.line, "'" + k + "': register must be 0x0000-0xFFFF");
            if (*reg >= kCounterBase && *reg <= kCounterLast)
                fail(e.line, "'" + k + "': counters run by themselves; use counter_start and traffic");
            spec.registerOverrides[static_cast<std::uint16_t>(*reg)] =
                static_cast<std::uint32_t>(number(e, 0xFFFFFFFF));
        } else if (k.rfind("fault.", 0) == 0) {
            try {
                applyFault(p.faults, k.substr(6), e.value);
            } catch (const std::invalid_argument &error) {
                fail(e.line, error.what());
            }
        } else
            fail(e.line, "unknown key '" + k + "'");
    }

    // Turns the high-level description into factory register values.
    void buildRegisters(SwitchSpec &spec) const {
        auto &p = spec.profile;
        for (const auto &[c, entries] : spec.portOverrides)
            for (const auto &e : entries)
                spec.hardware.ports[c] = portState(e, spec.hardware.ports[c]);
        p.registers = factoryRegisters(p, spec.hardware);
        for (int c = 0; c < kChipPorts; ++c) {
            const bool up = c < p.portCount && spec.hardware.ports[c].up;
            const auto override = spec.trafficOverrides.find(c);
            p.traffic[c] = !up                                       ? PortTraffic{}
                           : override != spec.trafficOverrides.end() ? override->second
                                                                     : spec.traffic;
        }
        for (auto [reg, value] : spec.registerOverrides)
            p.registers[reg] = value;
    }

    Neighbour neighbour(const std::string &text, int line, const std::map<std::string, MacAddress> &byName) const {
        const auto w = words(text);
        if (w.size() != 3)
            fail(line, "'uplink' needs 'DOWNLINK_PORT UPLINK_MAC_OR_SWITCH UPLINK_PORT', got '" + text + "'");
        const auto down = parseNumber(w[0]);
        const auto up = parseNumber(w[2]);
        if (!down || *down > 255 || !up || *up > 255)
            fail(line, "'uplink': ports are 0-255, got '" + text + "'");
        Neighbour n{static_cast<std::uint8_t>(*down), {}, static_cast<std::uint8_t>(*up)};
        if (const auto mac = parseMac(w[1]))
            n.uplinkMac = *mac;
        else if (const auto named = byName.find(w[1]); named != byName.end())
            n.uplinkMac = named->second;
        else
            fail(line, "'uplink': '" + w[1] + "' is neither a MAC address nor a switch of this profile");
        return n;
    }

    std::vector<SwitchSpec> generate(const IniSection &section, const SwitchSpec &defaults) const {
        std::uint64_t count = 0, links = 1;
        MacAddress base{0x02, 0x5C, 0x00, 0x00, 0x00, 0x00};
        std::string prefix = "gen";
        for (const auto &e : section.entries) {
            if (e.key == "count")
                count = number(e, 1000);
            else if (e.key == "links_per_switch")
                links = number(e, 20);
            else if (e.key == "mac_base")
                base = mac(e);
            else if (e.key == "name_prefix")
                prefix = e.value;
            else
                fail(e.line, "unknown key '" + e.key + "' in [generate] (count links_per_switch mac_base name_prefix)");
        }
        auto macOf = [&](std::uint64_t index) {
            MacAddress m = base;
            std::uint64_t low = (std::uint64_t(m[3]) << 16 | m[4] << 8 | m[5]) + index;
            m[3] = std::uint8_t(low >> 16), m[4] = std::uint8_t(low >> 8), m[5] = std::uint8_t(low);
            return m;
        };
        std::vector<SwitchSpec> out;
        for (std::uint64_t i = 0; i < count; ++i) {
            SwitchSpec spec = defaults;
            spec.profile.name = prefix + std::to_string(i + 1);
            spec.line = section.line;
            spec.profile.mac = macOf(i + 1);
            spec.hasMac = true;
            spec.uplinkLines.clear();
            // Link m goes to the switch m places further round the ring, on port
            // 3 + m there: for a fixed m that is one switch per target, so every
            // (uplink MAC, uplink port) pair is reported exactly once.
            for (std::uint64_t m = 1; m <= links; ++m)
                spec.uplinkLines.emplace_back(std::to_string(m - 1) + " " + formatMac(macOf((i + m) % count + 1)) +
                                                  " " + std::to_string(3 + m),
                                              section.line);
            out.push_back(std::move(spec));
        }
        return out;
    }

    Profile read(const std::vector<IniSection> &sections) const {
        Profile profile;
        SwitchSpec defaults;
        std::vector<SwitchSpec> specs;
        FaultSettings faults;
        std::set<std::string> seen;
        for (const auto &section : sections) {
            const std::string &name = section.name;
            if (name.empty()) {
                if (!section.entries.empty())
                    fail(section.entries.front().line, "key outside of a section");
                continue;
            }
            if (name.rfind("switch ", 0) != 0 && !seen.insert(name).second)
                fail(section.line, "section [" + name + "] appears twice");
            if (name == "simulator") {
                for (const auto &e : section.entries) {
                    try {
                        if (e.key == "seed")
                            profile.seed = static_cast<std::uint32_t>(number(e, 0xFFFFFFFF));
                        else
                            applySetting(profile.settings, e.key, e.value);
                    } catch (const std::invalid_argument &error) {
                        fail(e.line, error.what());
                    }
                }
            } else if (name == "faults") {
                for (const auto &e : section.entries) {
                    try {
                        applyFault(faults, e.key, e.value);
                    } catch (const std::invalid_argument &error) {
                        fail(e.line, error.what());
                    }
                }
                defaults.profile.faults = faults;
            } else if (name == "defaults") {
                if (!specs.empty())
                    fail(section.line, "[defaults] must come before the switches");
                for (const auto &e : section.entries)
                    applySwitchKey(defaults, e, true);
            } else if (name == "generate") {
                for (auto &spec : generate(section, defaults))
                    specs.push_back(std::move(spec));
            } else if (name.rfind("switch ", 0) == 0) {
                SwitchSpec spec = defaults;
                spec.profile.name = trimmed(name.substr(7));
                spec.line = section.line;
                if (spec.profile.name.empty())
                    fail(section.line, "a switch section needs a name: [switch NAME]");
                for (const auto &e : section.entries)
                    applySwitchKey(spec, e, false);
                if (!spec.hasMac)
                    fail(section.line, "[" + name + "] has no 'mac'");
                specs.push_back(std::move(spec));
            } else
                fail(section.line, "unknown section [" + name + "] (simulator faults defaults generate switch NAME)");
        }
        if (specs.empty())
            throw ProfileError(origin_ + ": the profile has no switches");

        std::map<std::string, MacAddress> byName;
        std::set<MacAddress> macs;
        for (const auto &spec : specs) {
            if (!byName.emplace(spec.profile.name, spec.profile.mac).second)
                fail(spec.line, "two switches are called '" + spec.profile.name + "'");
            if (!macs.insert(spec.profile.mac).second)
                fail(spec.line, "two switches have the MAC " + formatMac(spec.profile.mac));
        }
        for (auto &spec : specs) {
            for (const auto &[text, line] : spec.uplinkLines)
                spec.profile.neighbours.push_back(neighbour(text, line, byName));
            buildRegisters(spec);
            profile.switches.push_back(std::move(spec.profile));
        }
        return profile;
    }

private:
    std::string origin_;
};

} // namespace

Profile parseProfile(const std::string &text, const std::string &origin) {
    return Reader(origin).read(parseIni(text, origin));
}

Profile loadProfile(const std::string &path) {
    std::ifstream file(path);
    if (!file)
        throw ProfileError(path + ": cannot open the profile");
    std::stringstream text;
    text << file.rdbuf();
    return parseProfile(text.str(), path);
}

} // namespace kelvsim
