/*
 * Sets the demo switches' faults and reset registers through the simulator's control interface.
 */
#include "DemoNetwork.h"

#include "SimControl.h"

namespace kelvtest::demo {

void clearFaults(kelvsim::SimControl &sim) {
    for (const char *fault : kelvsim::fault::All)
        sim.setFaultAll(fault, "0");
}

void settleResets(kelvsim::SimControl &sim) {
    constexpr std::uint16_t systemRegister = 0x0006;
    // The value depends on the switch: 0x2 for Core and Edge, 0x1 for Access.
    sim.pokeRegister(Core, systemRegister, 0x2);
    sim.pokeRegister(Edge, systemRegister, 0x2);
    sim.pokeRegister(Access, systemRegister, 0x1);
}

} // namespace kelvtest::demo
