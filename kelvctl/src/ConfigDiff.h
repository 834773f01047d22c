// What loading a configuration file would change on a switch, and a load
// that writes only that: the program's own sections load the file into a
// RecordingRegisters, which reads through to the switch and keeps the
// writes instead of sending them, or sends only those that change the
// switch, or all of them.
#pragma once

#include "core/files/IniFile.h"
#include "core/switch/RegisterSeam.h"

#include <QList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class Clock;

// Reads through to `target`, except that a register written before reads
// as written. What a write replaces is read from the switch first, so
// every change has its old value; a register that is written only (the
// reset control register) is neither read nor recorded.
class RecordingRegisters : public SwitchRegisters {
public:
    enum class Sending {
        Nothing,   // writes go nowhere: a diff
        Differing, // only writes that change the switch's value; a written-only register only after one of them
        Everything // every write, none read first (old values unknown): a plain load
    };
    explicit RecordingRegisters(SwitchRegisters &target, Sending sending = Sending::Nothing)
        : SwitchRegisters(target.identity()), target_(target), sending_(sending) {}

    RegisterValue read(int reg) override;
    // A write that is sent goes to the target's write (confirmed where it
    // confirms), a send to its send.
    RegisterStatus write(int reg, int value) override { return record(reg, value, &SwitchRegisters::write); }
    RegisterStatus send(int reg, int value) override { return record(reg, value, &SwitchRegisters::send); }

    struct Change {
        int reg = 0;
        std::optional<int> oldValue; // empty when the switch's value was not read
        int newValue = 0;
        friend bool operator==(const Change &, const Change &) = default;
    };
    // The registers whose last written value differs from the switch's (every
    // one written when sending everything), in the order they were first written.
    QList<Change> changes() const;
    // The first read that failed.
    std::optional<RegisterError> failure() const { return failure_; }
    // Whether a write was sent since the last call: a wait for the switch
    // to take what it was sent is only needed then.
    bool takeSentSinceLastAsked() { return std::exchange(sentSinceAsked_, false); }

private:
    using Forward = RegisterStatus (SwitchRegisters::*)(int reg, int value);
    RegisterValue readSwitch(int reg);
    RegisterStatus record(int reg, int value, Forward forward);
    RegisterStatus forwardTo(Forward forward, int reg, int value);
    // Whether a register of the VLAN table was written with another value.
    bool tableChanged() const;

    SwitchRegisters &target_;
    Sending sending_;
    std::map<int, int> original_; // what the switch holds
    std::map<int, int> written_;
    QList<int> order_;
    std::optional<RegisterError> failure_;
    bool sentSinceWrittenOnly_ = false;
    bool sentSinceAsked_ = false;
};

struct ConfigDiff {
    QList<RecordingRegisters::Change> changes;
    std::optional<RegisterError> failure; // changes are incomplete when set
};
// Loads the file into a recording of `target` through the program's
// configuration sections, without waiting where a load waits for the switch.
// `afterLoad`, when given, then gets the recording, which reads as the
// switch would after the load.
ConfigDiff diffConfigFile(SwitchRegisters &target, const IniFile &file,
                          const std::function<void(SwitchRegisters &loaded)> &afterLoad = {});

// Loads the file into `target` through the program's sections; with
// `onlyDiffering` only the registers whose value differs, waiting for the
// switch only after such a write. Returns the registers written.
QList<RecordingRegisters::Change> loadConfigFile(SwitchRegisters &target, const IniFile &file, Clock &clock,
                                                 bool onlyDiffering);
