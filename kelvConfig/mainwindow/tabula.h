// The application: start-up reads and the main window's run.
#pragma once

#include "core/files/Settings.h"

// Hands the start-up settings to the library and the program-wide values.
void applyStartupSettings(const StartupSettings &settings);

class CTabulaApp {
public:
    // Working directory, settings, main window; returns when it closes.
    int run();
};
