// The application: the core's start-up and the main window's run.
#pragma once

class CTabulaApp {
public:
    // Working directory, settings, main window; returns when it closes.
    int run();
};
