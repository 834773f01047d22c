// Run-time knobs of the simulator and of its faults, settable from the
// profile, the command line and the control socket by the same names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvsim {

using Millis = std::int64_t;

// The sooner of two deadlines, either of which may be none.
inline std::optional<Millis> earliest(std::optional<Millis> a, std::optional<Millis> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return *a < *b ? a : b;
}

struct SimSettings {
    Millis restartMs = 2000;             // silence after a restart
    std::optional<Millis> saveMs = 2000; // controller's save; nullopt = never done
    std::optional<Millis> macAckMs = 0;  // controller takes a MAC byte; nullopt = never
    Millis lateMs = 3500;                // "late" replies come after the caller's 3000 ms
};

struct FaultSettings {
    unsigned dropPercent = 0;        // replies not sent
    unsigned duplicatePercent = 0;   // replies sent twice
    unsigned latePercent = 0;        // get replies sent after SimSettings::lateMs
    unsigned malformedPercent = 0;   // a malformed frame goes out before the reply
    Millis delayMs = 0;              // every reply waits this long
    Millis copyDelayMs = 0;          // the copy of a duplicated reply follows this long after it
    bool silent = false;             // answers nothing at all
    unsigned requestDropPercent = 0; // get and set requests lost before the switch sees them
    // One-shot faults, used up as they strike: a test loses exactly the frames it means to.
    unsigned dropNextReplies = 0;  // get replies not sent
    unsigned dropNextRequests = 0; // get and set requests lost
};

// Both throw std::invalid_argument with a message naming the bad part.
void applySetting(SimSettings &settings, std::string_view name, std::string_view value);
void applyFault(FaultSettings &faults, std::string_view name, std::string_view value);

std::string describe(const SimSettings &settings);
std::string describe(const FaultSettings &faults);

// Parses decimal or 0x-prefixed hexadecimal; nullopt on anything else or overflow.
std::optional<std::uint64_t> parseNumber(std::string_view text);

} // namespace kelvsim
