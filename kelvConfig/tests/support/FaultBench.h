// Register operations under a seeded fault plan on the test bench: the
// simulator loses some get and set requests, drops, duplicates, delays past
// the time-out and precedes with malformed frames some of its replies, and
// every operation is checked against the switch itself:
// - every value a read returns is the one the simulator holds (counters:
//   one it held between the read's start and end);
// - the sets the simulator applied are writes the operation made, in order
//   (a lost set missing, one sent again counted once), and those are the
//   writes of the same operation run on the switch's present values without
//   faults (in order; all of them when the operation reported success,
//   fewer when it reported a failure);
// - after an operation that reported success the switch holds every value
//   it wrote: no write is reported done that the switch does not hold;
// - what an operation that reported success shows equals what that
//   fault-free run shows.
#pragma once

#include "core/switch/RegisterSeam.h"

#include "SimControl.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace faultbench {

using Write = std::pair<int, int>; // register, value

// The fault plan of one test. The seed is the test's own unless
// KELV_FAULT_SEED names another, so a failure replays.
struct FaultPlan {
    std::uint32_t seed = 1;
    int dropPercent = 5;
    int duplicatePercent = 5;
    int latePercent = 4;
    int malformedPercent = 5;
    int requestDropPercent = 5; // get and set requests lost on the way to the switch
};
FaultPlan faultPlan(std::uint32_t defaultSeed);

// The kinds of fault the simulator's log shows it did to requests and get replies.
struct FaultsMet {
    int dropped = 0;
    int late = 0;
    int duplicated = 0;
    int malformed = 0;
    int requestsDropped = 0; // gets and sets lost
    int setsDropped = 0;     // of them, sets: writes the program had to notice
    bool all() const { return dropped && late && duplicated && malformed && requestsDropped; }
    void add(const std::vector<kelvsim::RequestRecord> &log);
    QString text() const;
};

// Whether `reg` is a counter that grows by itself.
bool isCounterRegister(int reg);

// The registers of one switch over the real library, with every read value
// compared with the simulator's.
class CheckedRegisters : public SwitchRegisters {
public:
    CheckedRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity);
    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;

    QStringList wrongValues; // "0x0607 read 0x12, the switch holds 0x10"
    QList<Write> writes;
    int readsFailed = 0;

private:
    kelvsim::SimControl &sim_;
    std::unique_ptr<SwitchRegisters> wire_;
    std::map<int, std::uint32_t> lastCounter_;
};

// The same switch without the wire: reads what the simulator holds now (or
// what this object wrote before), writes only into its own copy.
class ReferenceRegisters : public SwitchRegisters {
public:
    ReferenceRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity);
    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;

    QList<Write> writes;

private:
    kelvsim::SimControl &sim_;
    std::map<int, int> written_;
};

// What an operation showed: whether it reported success, and its result.
template <typename T>
struct Outcome {
    bool ok = false;
    T shown{};
};

// Runs operations under the plan and keeps the tally of the whole test.
class FaultBench {
public:
    // Applies `plan` to every switch (after any set-up the test did without faults).
    FaultBench(kelvsim::SimControl &sim, const FaultPlan &plan);
    ~FaultBench(); // every fault off again

    // Runs `operation` once on the switch's present values without faults,
    // then over the faulty wire, and checks the second run against the first
    // and the simulator (see the top of this file). True when the faulty run
    // reported success.
    // `shows` decides whether what the faulty run showed is what the switch
    // holds; by default it is equal to the fault-free run's result whenever
    // the faulty run reported success.
    template <typename T>
    bool run(const SwitchIdentity &identity, const std::function<Outcome<T>(SwitchRegisters &)> &operation,
             const char *what, const std::function<bool(const T &shown, const T &held)> &shows = {}) {
        ReferenceRegisters reference(sim_, identity);
        const Outcome<T> expected = operation(reference);
        EXPECT_TRUE(expected.ok) << what << ": the run without faults failed";
        sim_.clearRequestLog();
        CheckedRegisters wire(sim_, identity);
        const Outcome<T> got = operation(wire);
        const bool shownRight = shows ? shows(got.shown, expected.shown) : !got.ok || got.shown == expected.shown;
        EXPECT_TRUE(shownRight) << what << " showed values the switch does not hold (seed " << plan_.seed << ")";
        checkWrites(identity, wire, reference, got.ok, what);
        count(got.ok);
        return got.ok;
    }

    // Checks the reads and writes of an operation that cannot be run twice
    // (its values change by themselves): reads as the switch holds them, and
    // the applied sets equal to the writes made. Clears the log first.
    void begin();
    void endUnreferenced(const SwitchIdentity &identity, const CheckedRegisters &wire, bool ok, const char *what);
    // The same for an operation that made its own registers: only the writes.
    void endUnreferenced(const SwitchIdentity &identity, const QList<Write> &writes, bool ok, const char *what);

    const FaultsMet &met() const { return met_; }
    int succeeded() const { return succeeded_; }
    int failed() const { return failed_; }
    const FaultPlan &plan() const { return plan_; }
    // Enough operations for every fault kind to have happened, within `maxRounds`.
    bool wantsMore(int round, int minRounds, int maxRounds) const {
        return round < minRounds || (round < maxRounds && !everyFaultMet());
    }
    // Every kind of fault happened, and a set was lost if the operations wrote.
    bool everyFaultMet() const { return met_.all() && (writesMade_ == 0 || met_.setsDropped > 0); }
    // Asserts that every kind of fault happened and some operations got through.
    void expectEveryFaultMet() const;

private:
    void checkWrites(const SwitchIdentity &identity, const CheckedRegisters &wire, const ReferenceRegisters &reference,
                     bool ok, const char *what);
    void count(bool ok) { ok ? ++succeeded_ : ++failed_; }
    void checkApplied(const std::vector<kelvsim::RequestRecord> &log, const MacAddress &mac, const QList<Write> &writes,
                      bool ok, const char *what);

    kelvsim::SimControl &sim_;
    FaultPlan plan_;
    FaultsMet met_;
    int succeeded_ = 0;
    int failed_ = 0;
    int writesMade_ = 0;
};

} // namespace faultbench
