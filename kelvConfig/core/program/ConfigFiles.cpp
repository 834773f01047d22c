#include "core/program/ConfigFiles.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/Clock.h"
#include "core/program/ConfigSectionList.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "core/base/UiThread.h"

ConfigSections &configSections() {
    static ConfigSections sections = [] {
        ConfigSections builtIn;
        addBuiltInSections(builtIn);
        return builtIn;
    }();
    return sections;
}

void restoreBuiltInSections() {
    configSections().clear();
    addBuiltInSections(configSections());
}

QString ConfigFiles::activeSwitchConfigPath() {
    return AppPaths::inWorkingDirectory(activeSwitch().mac().configFileName());
}

ConfigFiles::SaveResult ConfigFiles::saveActiveSwitchConfig() {
    SaveResult result{activeSwitchConfigPath(), {}};
    result.problem = IniFile(result.path).createIfMissingWithReason();
    if (result.problem.isEmpty() && DiscoveredSwitchCount.load() != 0) {
        const IniFile file = IniFile::deferred(result.path); // the whole save in one write
        configSections().saveAll(*activeSwitchRegisters(), file, programClock());
        result.problem = file.commitWithReason();
    }
    return result;
}

bool ConfigFiles::loadInto(const SwitchIdentity &loadTarget, const QString &path, bool refreshPages) {
    if (DiscoveredSwitchCount.load() == 0)
        return false;
    const auto target = switchRegisters(loadTarget);
    const bool loaded = configSections().loadAll(*target, IniFile(path), programClock());
    if (refreshPages && target->mac() == activeSwitch().mac())
        runOnUiThread([] { configSections().refreshPages(); });
    return loaded;
}
