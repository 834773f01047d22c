// What the fuzz targets of the program's files share: a register set that
// answers every access and notes it, a clock that never sleeps, and a
// scratch file in a directory of its own.
#pragma once

#include "core/base/Clock.h"
#include "core/switch/RegisterSeam.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <map>

struct FuzzAccess {
    bool write;
    int reg;
    int value;
};

// Registers of one switch: a read answers what was last written, or
// unwritten(reg); every access is noted in order.
class FuzzRegisters : public SwitchRegisters {
public:
    FuzzRegisters() : SwitchRegisters({MacAddress{}, 0}) {}

    RegisterValue read(int reg) override {
        const auto known = values.find(reg);
        const int value = known != values.end() ? known->second : unwritten(reg);
        accesses.append({false, reg, value});
        return value;
    }
    RegisterStatus write(int reg, int value) override {
        values[reg] = value;
        accesses.append({true, reg, value});
        return registerDone();
    }

    static int unwritten(int reg) { return 0x5A000000 | (reg & 0xFFFF); }

    std::map<int, int> values;
    QList<FuzzAccess> accesses;
};

class NoWaitClock : public Clock {
public:
    TimePoint now() const override { return TimePoint{}; }
    bool wait(Duration, const QString &, const std::atomic<bool> * = nullptr) override { return true; }
    void yieldToUi() override {}
};

// Stops the run with what was broken; libFuzzer keeps the input.
inline void require(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// A file named `name` in a directory made for this run, removed at exit.
QString fuzzScratchFile(const char *name);
// Replaces the scratch file's content in place.
void writeFuzzScratchFile(const QString &path, QByteArrayView content);
