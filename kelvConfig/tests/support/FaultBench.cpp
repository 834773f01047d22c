/*
 * Checks register operations against the simulator while it disturbs the traffic. CheckedRegisters
 * sends an operation over the wire and compares the values read with the simulator's;
 * ReferenceRegisters takes the same operation without changing the simulator, to show which writes
 * it makes undisturbed. FaultBench turns the faults on, then holds the writes made, the sets
 * logged as applied and the final register contents against each other. Call begin() before an
 * operation, since the checks read the whole request log.
 */
#include "support/FaultBench.h"

#include "support/TestMac.h"

#include "core/switch/SwitchLibrary.h"
#include "core/switch/WriteConfirmation.h"

#include <cstdio>

namespace faultbench {
namespace {

QString hex(std::uint32_t value) { return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0')); }

QString writesText(const QList<Write> &writes) {
    QStringList texts;
    for (const auto &[reg, value] : writes)
        texts.append(hex(std::uint32_t(reg)) + QLatin1Char('=') + hex(std::uint32_t(value)));
    return texts.join(QLatin1Char(' '));
}

// Whether `part` is `whole` with some writes left out, the rest in order.
bool inOrderWithin(const QList<Write> &part, const QList<Write> &whole) {
    // Each write of part takes the first equal one from position at onwards. A C fits in A B C
    // because B is skipped; C A does not, as nothing is left after C.
    qsizetype at = 0;
    for (const Write &write : part) {
        while (at < whole.size() && whole[at] != write)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

QList<Write> appliedSets(const std::vector<kelvsim::RequestRecord> &log, const MacAddress &mac) {
    QList<Write> applied;
    for (const auto &record : log)
        if (record.result == kelvsim::result::Applied && record.destination == simMac(mac))
            applied.append({record.reg, int(record.value)});
    return applied;
}

// The writes with each run of the same write taken once: a set sent again
// because its read-back differed arrives twice when only its reply was lost.
QList<Write> withoutRepeats(const QList<Write> &writes) {
    // Only neighbours are merged: A A B A becomes A B A, so going back to an earlier value still
    // counts as a write.
    QList<Write> out;
    for (const Write &write : writes)
        if (out.isEmpty() || out.back() != write)
            out.append(write);
    return out;
}

} // namespace

FaultPlan faultPlan(std::uint32_t defaultSeed) {
    FaultPlan plan;
    plan.seed = defaultSeed;
    bool given = false;
    // Base 0 lets the seed be given in decimal or as 0x hex. An unset or unreadable variable
    // leaves given false and the default seed in place.
    const uint seed = qEnvironmentVariable("KELV_FAULT_SEED").toUInt(&given, 0);
    if (given)
        plan.seed = seed;
    std::printf("fault seed %u (replay with KELV_FAULT_SEED=%u)\n", plan.seed, plan.seed);
    std::fflush(stdout);
    return plan;
}

// Adds to the totals so far, so passing the same log twice would count its faults twice. One
// record can raise several counts: a lost set goes into both requestsDropped and setsDropped.
void FaultsMet::add(const std::vector<kelvsim::RequestRecord> &log) {
    for (const auto &record : log) {
        const QString result = QString::fromStdString(record.result);
        dropped += result == QLatin1String(kelvsim::result::Dropped);
        late += result.startsWith(QLatin1String(kelvsim::result::Late));
        duplicated += result.contains(QLatin1String(kelvsim::result::PlusDuplicate));
        malformed += result.contains(QLatin1String(kelvsim::result::PlusMalformed));
        const bool lost = result == QLatin1String(kelvsim::result::RequestDropped);
        requestsDropped += lost;
        setsDropped += lost && record.opcode == kelvsim::opcode::Set;
    }
}

QString FaultsMet::text() const {
    return QStringLiteral("replies dropped %1, late %2, duplicated %3, malformed %4; requests lost %5 (sets %6)")
        .arg(dropped)
        .arg(late)
        .arg(duplicated)
        .arg(malformed)
        .arg(requestsDropped)
        .arg(setsDropped);
}

bool isCounterRegister(int reg) { return reg >= 0x070D && reg <= 0x075A; }

CheckedRegisters::CheckedRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity)
    : SwitchRegisters(identity), sim_(sim), wire_(switchRegisters(identity)) {}

// A counter is looked up in the simulator before and after the wire read, and the answer has to
// lie between. With 100 before and 105 after, 103 passes and 99 is noted in wrongValues. Other
// registers must equal what the simulator holds after the read. Failed reads are counted, not
// judged.
RegisterValue CheckedRegisters::read(int reg) {
    const bool counter = isCounterRegister(reg);
    const std::uint32_t before = counter ? sim_.readRegister(simMac(mac()), std::uint16_t(reg)) : 0;
    const RegisterValue value = wire_->read(reg);
    if (!value) {
        ++readsFailed;
        return value;
    }
    const std::uint32_t got = std::uint32_t(*value);
    const std::uint32_t held = sim_.readRegister(simMac(mac()), std::uint16_t(reg));
    if (counter) {
        // Counters only grow here (no test lets one wrap under faults).
        const auto last = lastCounter_.find(reg);
        if (got < before || got > held || (last != lastCounter_.end() && got < last->second))
            wrongValues.append(QStringLiteral("%1 read %2, the counter went from %3 to %4")
                                   .arg(hex(std::uint32_t(reg)), hex(got), hex(before), hex(held)));
        lastCounter_[reg] = got;
    } else if (got != held) {
        wrongValues.append(
            QStringLiteral("%1 read %2, the switch holds %3").arg(hex(std::uint32_t(reg)), hex(got), hex(held)));
    }
    return value;
}

RegisterStatus CheckedRegisters::write(int reg, int value) {
    // Noted before sending, so a write reported as failed is listed too: the switch may have taken
    // it and only the reply been lost.
    writes.append({reg & 0xFFFF, value});
    return wire_->write(reg, value);
}

ReferenceRegisters::ReferenceRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity)
    : SwitchRegisters(identity), sim_(sim) {}

// An operation sees its own earlier writes here; other registers come from the simulator as it is
// now. Run after the real operation, the reference would therefore already read that one's
// changes.
RegisterValue ReferenceRegisters::read(int reg) {
    const auto written = written_.find(reg & 0xFFFF);
    if (written != written_.end())
        return written->second;
    return int(sim_.readRegister(simMac(mac()), std::uint16_t(reg)));
}

RegisterStatus ReferenceRegisters::write(int reg, int value) {
    writes.append({reg & 0xFFFF, value});
    written_[reg & 0xFFFF] = value;
    return registerDone();
}

FaultBench::FaultBench(kelvsim::SimControl &sim, const FaultPlan &plan) : sim_(sim), plan_(plan) {
    sim_.command("seed " + std::to_string(plan.seed));
    sim_.setFaultAll(kelvsim::fault::Drop, std::to_string(plan.dropPercent));
    sim_.setFaultAll(kelvsim::fault::Duplicate, std::to_string(plan.duplicatePercent));
    sim_.setFaultAll(kelvsim::fault::Late, std::to_string(plan.latePercent));
    sim_.setFaultAll(kelvsim::fault::Malformed, std::to_string(plan.malformedPercent));
    sim_.setFaultAll(kelvsim::fault::DropRequest, std::to_string(plan.requestDropPercent));
}

// Runs even when a failed ASSERT leaves the test early, so these shares do not carry over into the
// next test.
FaultBench::~FaultBench() {
    for (const char *fault : kelvsim::fault::Shares)
        sim_.setFaultAll(fault, "0");
}

// A reported success calls for the reference's writes; a reported failure may leave some out but
// not reorder or add any. For a reference of A B C, a failed run may have made A B but not B A.
void FaultBench::checkWrites(const SwitchIdentity &identity, const CheckedRegisters &wire,
                             const ReferenceRegisters &reference, bool ok, const char *what) {
    const auto log = sim_.requestLog();
    met_.add(log);
    EXPECT_EQ(wire.wrongValues, QStringList()) << what << " (seed " << plan_.seed << ")";
    checkApplied(log, identity.mac, wire.writes, ok, what);
    const QList<Write> made = withoutRepeats(wire.writes);
    if (ok) {
        EXPECT_EQ(writesText(made), writesText(reference.writes))
            << what << " reported success (seed " << plan_.seed << ")";
    } else {
        EXPECT_TRUE(inOrderWithin(made, reference.writes))
            << what << " failed after writing " << writesText(made).toStdString() << ", asked for "
            << writesText(reference.writes).toStdString() << " (seed " << plan_.seed << ")";
    }
}

// The sets the switch took against the writes made: only those, in order
// (a lost one missing); after an operation that reported success the switch
// holds the last value written to each register (the bits of it that the
// write confirmation reads back), so no write reported done is one the
// switch does not hold. A set whose value was there already may be lost and
// still be done.
void FaultBench::checkApplied(const std::vector<kelvsim::RequestRecord> &log, const MacAddress &mac,
                              const QList<Write> &writes, bool ok, const char *what) {
    writesMade_ += int(writes.size());
    const QList<Write> applied = withoutRepeats(appliedSets(log, mac));
    const QList<Write> made = withoutRepeats(writes);
    EXPECT_TRUE(inOrderWithin(applied, made))
        << what << ": the switch took " << writesText(applied).toStdString() << ", the writes made were "
        << writesText(made).toStdString() << " (seed " << plan_.seed << ")";
    if (!ok)
        return;
    std::map<int, int> last;
    for (const auto &[reg, value] : made)
        last[reg] = value;
    for (const auto &[reg, value] : last) {
        // Bits outside the mask are ignored: with a mask of 0x00FF, 0x1234 written and 0xAB34 held
        // both give 0x0034. A mask of 0 leaves nothing to compare.
        const std::uint32_t bits = std::uint32_t(confirmedBits(reg));
        if (bits == 0)
            continue;
        const std::uint32_t held = sim_.readRegister(simMac(mac), std::uint16_t(reg)) & bits;
        EXPECT_EQ(hex(held), hex(std::uint32_t(value) & bits))
            << what << " reported success, but register " << hex(std::uint32_t(reg)).toStdString()
            << " does not hold what was written (seed " << plan_.seed << ")";
    }
}

// Without this, sets from an earlier step would be taken for writes the operation never made.
void FaultBench::begin() { sim_.clearRequestLog(); }

// For operations without a reference run: values read and sets applied are checked, but not
// whether the operation chose the right writes.
void FaultBench::endUnreferenced(const SwitchIdentity &identity, const CheckedRegisters &wire, bool ok,
                                 const char *what) {
    EXPECT_EQ(wire.wrongValues, QStringList()) << what << " (seed " << plan_.seed << ")";
    endUnreferenced(identity, wire.writes, ok, what);
}

void FaultBench::endUnreferenced(const SwitchIdentity &identity, const QList<Write> &writes, bool ok,
                                 const char *what) {
    const auto log = sim_.requestLog();
    met_.add(log);
    checkApplied(log, identity.mac, writes, ok, what);
    count(ok);
}

// Guards against a run that proves little: the earlier checks mean something only if the faults
// really happened and some operation still succeeded.
void FaultBench::expectEveryFaultMet() const {
    std::printf("%d operations succeeded, %d reported a failure; faults met: %s\n", succeeded_, failed_,
                qPrintable(met_.text()));
    std::fflush(stdout);
    EXPECT_TRUE(everyFaultMet()) << "not every kind of fault happened (" << writesMade_
                                 << " writes made): " << met_.text().toStdString() << " (seed " << plan_.seed << ")";
    EXPECT_GT(succeeded_, 0);
}

} // namespace faultbench
