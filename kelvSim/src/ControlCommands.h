// The control socket's line protocol: one command per line, the reply is
// one or more lines ended by a line holding a single ".". The first reply
// line starts with "ok" or "error <message>". See README for the commands.
#pragma once

#include "Simulator.h"

#include <string>

namespace kelvsim {

// Runs one command line against the simulator; returns the whole reply,
// terminator included.
std::string executeControl(Simulator &simulator, const std::string &line, Millis now);

} // namespace kelvsim
