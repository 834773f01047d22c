#include "core/program/ConfigFiles.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/Clock.h"
#include "core/program/ConfigSectionList.h"
#include "core/program/SavedPortLayout.h"
#include "core/base/ProgramState.h"
#include "core/files/RegularFile.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "core/base/UiThread.h"

namespace {

// The program's clock, letting the window paint at most once a frame: the
// sections yield after every few registers, which a switch that answers at
// once reads in microseconds, and a yield costs about as much as a read.
class FramePacedClock final : public Clock {
public:
    explicit FramePacedClock(Clock &clock) : clock_(clock), lastYield_(clock.now()) {}
    TimePoint now() const override { return clock_.now(); }
    bool wait(Duration duration, const QString &what, const std::atomic<bool> *stop = nullptr) override {
        return clock_.wait(duration, what, stop);
    }
    void yieldToUi() override {
        const TimePoint now = clock_.now();
        if (now - lastYield_ < Frame)
            return;
        lastYield_ = now;
        clock_.yieldToUi();
    }

private:
    static constexpr Duration Frame{16};
    Clock &clock_;
    TimePoint lastYield_;
};

} // namespace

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

QString ConfigFiles::activeSwitchConfigPath() { return AppPaths::inFilesFolder(activeSwitch().mac().configFileName()); }

ConfigFiles::SaveResult ConfigFiles::saveActiveSwitchConfig(SwitchLibrary &library) {
    const QString path = activeSwitchConfigPath();
    if (DiscoveredSwitchCount.load() == 0)
        return {path, IniFile(path).createIfMissingWithReason()};
    return saveSwitchConfig(*activeSwitchRegisters(library), path);
}

ConfigFiles::SaveResult ConfigFiles::saveSwitchConfig(SwitchRegisters &from, const QString &path) {
    // Something in the file's place that is no file: no register is read for nothing.
    if (const RegularFile::Status status = RegularFile::probe(path); status.state == RegularFile::State::Refused)
        return {path, status.problem};
    // The whole save in one write, which also creates a missing file: an
    // empty file created first would be all a crash during the save leaves.
    const IniFile file = IniFile::deferred(path);
    // Not reported: a file without its layout loads as every earlier file does.
    (void)SavedPortLayout::save(from, file);
    FramePacedClock clock(programClock());
    configSections().saveAll(from, file, clock);
    SaveResult result{path, file.commitWithReason()};
    if (result.problem.isEmpty())
        result.problem = IniFile(path).createIfMissingWithReason(); // no section wrote a key
    return result;
}

bool ConfigFiles::loadInto(const SwitchIdentity &loadTarget, const QString &path, bool refreshPages,
                           SwitchLibrary &library) {
    if (DiscoveredSwitchCount.load() == 0)
        return false;
    const auto target = library.registers(loadTarget);
    const bool loaded = configSections().loadAll(*target, IniFile(path), programClock());
    if (refreshPages && target->mac() == activeSwitch().mac())
        runOnUiThread([] { configSections().refreshPages(); });
    return loaded;
}
