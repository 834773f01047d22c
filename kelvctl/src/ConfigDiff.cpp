#include "ConfigDiff.h"

#include "core/base/Clock.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/PortRegisterModel.h"
#include "core/vlan/VlanRegisters.h"

namespace {

// Waits through `inner` only when something was sent since the last wait;
// with nothing sent there is nothing for the switch to take.
class WaitAfterSendingClock : public Clock {
public:
    WaitAfterSendingClock(Clock &inner, RecordingRegisters &registers) : inner_(inner), registers_(registers) {}
    TimePoint now() const override { return inner_.now(); }
    bool wait(Duration duration, const QString &what, const std::atomic<bool> *stop) override {
        if (registers_.takeSentSinceLastAsked())
            return inner_.wait(duration, what, stop);
        return !(stop && *stop);
    }
    void yieldToUi() override { inner_.yieldToUi(); }

private:
    Clock &inner_;
    RecordingRegisters &registers_;
};

bool isVlanTableRegister(int reg) {
    return reg >= VlanRegister::PvidBase && reg <= VlanRegister::vlanId(VlanRegister::LastEntry);
}

// The mark a table load leaves in the system register says that this
// program set the table up; it is no setting of its own.
bool changesOnlyTheTableMark(int reg, int value, int current) {
    return reg == VlanRegister::System && (value ^ current) == VlanRegister::TableInitialisedBit;
}

} // namespace

bool RecordingRegisters::tableChanged() const {
    for (const auto &[reg, value] : written_)
        if (isVlanTableRegister(reg) && original_.count(reg) && original_.at(reg) != value)
            return true;
    return false;
}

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
    if (sending_ == Sending::Everything)
        return target_.read(reg);
    if (const auto it = written_.find(reg); it != written_.end())
        return it->second;
    return readSwitch(reg);
}

RegisterStatus RecordingRegisters::forwardTo(Forward forward, int reg, int value) {
    const RegisterStatus sent = (target_.*forward)(reg, value);
    if (sent) {
        sentSinceWrittenOnly_ = true;
        sentSinceAsked_ = true;
    }
    return sent;
}

RegisterStatus RecordingRegisters::record(int reg, int value, Forward forward) {
    if (PortRegister::isWrittenOnly(reg)) {
        const bool wanted =
            sending_ == Sending::Everything || (sending_ == Sending::Differing && sentSinceWrittenOnly_);
        if (!wanted)
            return registerDone();
        const RegisterStatus sent = forwardTo(forward, reg, value);
        sentSinceWrittenOnly_ = false;
        return sent;
    }
    if (sending_ == Sending::Everything) {
        if (const RegisterStatus sent = forwardTo(forward, reg, value); !sent)
            return sent;
    } else {
        const RegisterValue original = readSwitch(reg);
        if (!original)
            return writeError(reg, value);
        const auto it = written_.find(reg);
        const int current = it == written_.end() ? *original : it->second;
        // A table that equals the file's is not loaded again, so neither is its mark.
        if (changesOnlyTheTableMark(reg, value, current) && !tableChanged())
            return registerDone();
        if (sending_ == Sending::Differing && value != current)
            if (const RegisterStatus sent = forwardTo(forward, reg, value); !sent)
                return sent;
    }
    if (!written_.count(reg))
        order_.append(reg);
    written_[reg] = value;
    return registerDone();
}

QList<RecordingRegisters::Change> RecordingRegisters::changes() const {
    QList<Change> list;
    for (int reg : order_) {
        const auto original = original_.find(reg);
        const Change change{reg, original == original_.end() ? std::nullopt : std::optional(original->second),
                            written_.at(reg)};
        if (change.oldValue != change.newValue)
            list.append(change);
    }
    return list;
}

ConfigDiff diffConfigFile(SwitchRegisters &target, const IniFile &file,
                          const std::function<void(SwitchRegisters &loaded)> &afterLoad) {
    RecordingRegisters recording(target);
    // Nothing is sent, so there is nothing to wait for.
    WaitAfterSendingClock clock(programClock(), recording);
    configSections().loadAll(recording, file, clock);
    if (afterLoad)
        afterLoad(recording);
    return {recording.changes(), recording.failure()};
}

QList<RecordingRegisters::Change> loadConfigFile(SwitchRegisters &target, const IniFile &file, Clock &clock,
                                                 bool onlyDiffering) {
    RecordingRegisters recording(target, onlyDiffering ? RecordingRegisters::Sending::Differing
                                                       : RecordingRegisters::Sending::Everything);
    if (onlyDiffering) {
        WaitAfterSendingClock waitAfterSending(clock, recording);
        configSections().loadAll(recording, file, waitAfterSending);
    } else {
        configSections().loadAll(recording, file, clock);
    }
    return recording.changes();
}
