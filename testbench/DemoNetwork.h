// The simulated demo network (kelvSim/profiles/demo.ini), as the tests on it
// know it: three switches in a chain behind an unmanaged device, each with
// the demo's key.
#pragma once

#include "MacAddress.h" // kelvSim's

namespace kelvsim {
class SimControl;
}

namespace kelvtest::demo {

// 26 ports, identity port map, controller; hangs on the unmanaged device with G1.
inline constexpr kelvsim::MacAddress Core{0x02, 0x00, 0x00, 0x00, 0x10, 0x01};
// 24 ports, port map 1 (neighbours swapped), no controller, a loop and a trunk warning.
inline constexpr kelvsim::MacAddress Access{0x02, 0x00, 0x00, 0x00, 0x10, 0x02};
// 26 ports, port map 2 (even chip ports first), controller, fibre G1, G2 PHY absent.
inline constexpr kelvsim::MacAddress Edge{0x02, 0x00, 0x00, 0x00, 0x10, 0x03};
// The unmanaged device core hangs on; it answers nothing.
inline constexpr kelvsim::MacAddress Unmanaged{0x02, 0x00, 0x5E, 0x00, 0x00, 0xFE};

// The same addresses as the programs write them.
inline constexpr char CoreText[] = "02:00:00:00:10:01";
inline constexpr char AccessText[] = "02:00:00:00:10:02";
inline constexpr char EdgeText[] = "02:00:00:00:10:03";
inline constexpr char UnmanagedText[] = "02:00:5E:00:00:FE";

inline constexpr int Key = 0x1234;
inline constexpr int SwitchCount = 3;
inline constexpr int LinkCount = 3;

// Every fault off on every switch, so a test starts on a quiet network
// whatever the test before it left.
void clearFaults(kelvsim::SimControl &sim);

// No reset to report: core and edge have their controller, access's reset
// was acknowledged (its system register 0x0006 as the profile starts it).
void settleResets(kelvsim::SimControl &sim);

} // namespace kelvtest::demo
