// Puts every program-wide value back to its start-up state when a test
// begins and again when it ends: the active switch, the switch count, the
// load target, the rate table, the configuration sections, the working
// directory's settings.
#pragma once

class ProgramStateGuard {
public:
    ProgramStateGuard();
    ~ProgramStateGuard();
    ProgramStateGuard(const ProgramStateGuard &) = delete;
    ProgramStateGuard &operator=(const ProgramStateGuard &) = delete;
};
