#include "core/program/ProgramStart.h"

#include "core/base/InstalledProgram.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/files/TemporaryFiles.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchLibrary.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// "0A_1B_2C_3D_4E_5F.kcf", as MacAddress::configFileName() makes them.
bool isConfigFileName(QStringView name) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{2}(_[0-9A-F]{2}){5}\\.kcf$"));
    return pattern.match(name.toString()).hasMatch();
}
} // namespace

void removeLeftoverTemporaryFiles(const QString &settingsPath) {
    TemporaryFiles::removeLeftoversOf(settingsPath);
    TemporaryFiles::removeLeftoversOf(AppPaths::macLogPath());
    TemporaryFiles::removeLeftovers(AppPaths::filesFolder(), isConfigFileName);
}

StartupSettings startProgram(const QString &currentDirectory, const QString &settingsPath, bool installed,
                             SwitchLibrary &library) {
    AppPaths::setWorkingDirectory(AppPaths::workingDirectoryFrom(currentDirectory));
    const AppPaths::FileLocations locations = AppPaths::chooseFileLocations(AppPaths::workingDirectory(), installed);
    // Made at once: the settings file is written from the first discovery on,
    // and a write needs its folder.
    if (!locations.filesFolder.isEmpty() && !AppPaths::makePrivateFolder(locations.filesFolder))
        qWarning("cannot create the folder %s for the settings file", qPrintable(locations.filesFolder));
    AppPaths::setFileLocations(locations);
    AppPaths::setSettingsFilePath(settingsPath);
    removeLeftoverTemporaryFiles(AppPaths::settingsFilePath());
    const StartupSettings settings = readStartupSettings(settingsFile());
    applyStartupSettings(settings, library);
    return settings;
}

void applyStartupSettings(const StartupSettings &settings, SwitchLibrary &library) {
    // An interval of 0 from a hand-edited file would poll without pause.
    CounterPollingInterval = std::max(1, settings.counterInterval);
    library.setHelloInterval(std::max(1, settings.helloInterval));
    ResetEventMode = settings.resetEventMode;
    setDefaultAuthKey(settings.defaultAuthKey);
    library.setHelloKey(settings.defaultAuthKey);
    activeSwitch().reset(settings.defaultAuthKey);
}
