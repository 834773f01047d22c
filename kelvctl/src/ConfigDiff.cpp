#include "ConfigDiff.h"

#include "core/base/Clock.h"
#include "core/program/ConfigFiles.h"

namespace {

// Nothing was written, so there is nothing to wait for.
class NoWaitClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    bool wait(Duration, const QString &, const std::atomic<bool> *stop) override { return !(stop && *stop); }
    void yieldToUi() override {}
};

} // namespace

RegisterValue RecordingRegisters::readSwitch(int reg) {
    if (const auto it = original_.find(reg); it != original_.end())
        return it->second;
    const RegisterValue value = target_.read(reg);
    if (value)
        original_[reg] = *value;
    else if (!failure_)
        failure_ = value.error();
    return value;
}

RegisterValue RecordingRegisters::read(int reg) {
    if (const auto it = written_.find(reg); it != written_.end())
        return it->second;
    return readSwitch(reg);
}

RegisterStatus RecordingRegisters::write(int reg, int value) {
    if (!readSwitch(reg))
        return writeError(reg, value);
    if (!written_.count(reg))
        order_.append(reg);
    written_[reg] = value;
    return registerDone();
}

QList<RecordingRegisters::Change> RecordingRegisters::changes() const {
    QList<Change> list;
    for (int reg : order_) {
        const Change change{reg, original_.at(reg), written_.at(reg)};
        if (change.oldValue != change.newValue)
            list.append(change);
    }
    return list;
}

ConfigDiff diffConfigFile(SwitchRegisters &target, const IniFile &file) {
    RecordingRegisters recording(target);
    NoWaitClock clock;
    configSections().loadAll(recording, file, clock);
    return {recording.changes(), recording.failure()};
}
