#include "core/program/ProgramStart.h"

#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchLibrary.h"

#include <algorithm>

StartupSettings startProgram(const QString &currentDirectory, const QString &settingsPath) {
    AppPaths::setWorkingDirectory(AppPaths::workingDirectoryFrom(currentDirectory));
    AppPaths::setSettingsFilePath(settingsPath);
    const StartupSettings settings = readStartupSettings(settingsFile());
    applyStartupSettings(settings);
    return settings;
}

void applyStartupSettings(const StartupSettings &settings) {
    // An interval of 0 from a hand-edited file would poll without pause.
    CounterPollingInterval = std::max(1, settings.counterInterval);
    switchLibrary().setHelloInterval(std::max(1, settings.helloInterval));
    ResetEventMode = settings.resetEventMode;
    setDefaultAuthKey(settings.defaultAuthKey);
    switchLibrary().setHelloKey(settings.defaultAuthKey);
    activeSwitch().reset(settings.defaultAuthKey);
}
