// What loading a configuration file would change on a switch, without
// writing to it: the program's own sections load the file into a
// RecordingRegisters, which reads through to the switch and keeps the
// writes instead of sending them.
#pragma once

#include "core/files/IniFile.h"
#include "core/switch/RegisterSeam.h"

#include <QList>

#include <map>
#include <optional>

// Reads through to `target`, except that a register written before reads
// as written; writes go nowhere. What a write replaces is read from the
// switch first, so every change has its old value.
class RecordingRegisters : public SwitchRegisters {
public:
    explicit RecordingRegisters(SwitchRegisters &target) : SwitchRegisters(target.identity()), target_(target) {}

    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;

    struct Change {
        int reg = 0;
        int oldValue = 0;
        int newValue = 0;
        friend bool operator==(const Change &, const Change &) = default;
    };
    // The registers whose last written value differs from the switch's, in
    // the order they were first written.
    QList<Change> changes() const;
    // The first read that failed.
    std::optional<RegisterError> failure() const { return failure_; }

private:
    RegisterValue readSwitch(int reg);

    SwitchRegisters &target_;
    std::map<int, int> original_; // what the switch holds
    std::map<int, int> written_;
    QList<int> order_;
    std::optional<RegisterError> failure_;
};

struct ConfigDiff {
    QList<RecordingRegisters::Change> changes;
    std::optional<RegisterError> failure; // changes are incomplete when set
};
// Loads the file into a recording of `target` through the program's
// configuration sections, without waiting where a load waits for the switch.
ConfigDiff diffConfigFile(SwitchRegisters &target, const IniFile &file);
