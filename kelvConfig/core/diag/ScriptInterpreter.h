// The script console's command interpreter: one command line in, a result
// code and a result text out. Commands:
//
//   get ADDR                 read a switch register
//   set ADDR VALUE           write a switch register
//   get phy PHY REG          read a register of a PHY behind the chip
//   set phy PHY REG VALUE    write one
//
// Words are separated by blanks, tabs and line feeds; command words are
// lower case; words after the ones a command uses are ignored. Result texts
// are lower-case hexadecimal and end in a line feed where the console's
// users expect one (it belongs to the text).
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QByteArrayView>
#include <QString>

class Clock;

namespace ScriptCode {
constexpr int Done = 0;
constexpr int AccessFailed = -1; // a register access failed
constexpr int BadCommand = -2;
} // namespace ScriptCode

struct ScriptResult {
    int code = ScriptCode::Done;
    QString text; // empty for a line without words and a "get" without address
    friend bool operator==(const ScriptResult &, const ScriptResult &) = default;
};

// How the console reads a number: a word that begins with "0x" (lower-case
// x) in hexadecimal, any other in decimal, up to the first character that
// does not belong to the number; a word without leading digits reads as 0.
// This is the C library's string-to-long conversion with a long of 32 bits
// (the size the console's scripts were written for): a number beyond that
// range reads as the nearest end of it, so "0xFFFFFFFF" reads as 0x7FFFFFFF.
long scriptNumber(QByteArrayView word);

class ScriptInterpreter {
public:
    // Longer lines are refused as bad commands (nothing is sent): cutting one
    // could turn it into another command, e.g. a write of a shorter value.
    static constexpr int MaxLineLength = 1023;

    ScriptInterpreter(SwitchRegisters &registers, Clock &clock) : registers_(registers), clock_(clock) {}

    // Runs one command on the switch; register addresses and values go to
    // the switch as read, without masking.
    ScriptResult run(QByteArrayView line);

private:
    ScriptResult get(long address);
    ScriptResult set(long address, long value);
    ScriptResult getPhy(long phy, long reg);
    ScriptResult setPhy(long phy, long reg, long value);

    SwitchRegisters &registers_;
    Clock &clock_;
};
