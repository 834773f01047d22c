#include "support/FaultBench.h"

#include "support/TestMac.h"

#include "core/switch/SwitchLibrary.h"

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
        if (record.result == "applied" && record.destination == simMac(mac))
            applied.append({record.reg, int(record.value)});
    return applied;
}

} // namespace

FaultPlan faultPlan(std::uint32_t defaultSeed) {
    FaultPlan plan;
    plan.seed = defaultSeed;
    bool given = false;
    const uint seed = qEnvironmentVariable("KELV_FAULT_SEED").toUInt(&given, 0);
    if (given)
        plan.seed = seed;
    std::printf("fault seed %u (replay with KELV_FAULT_SEED=%u)\n", plan.seed, plan.seed);
    std::fflush(stdout);
    return plan;
}

FaultPlan longReadingPlan(std::uint32_t defaultSeed) {
    FaultPlan plan = faultPlan(defaultSeed);
    plan.dropPercent = 2;
    plan.latePercent = 1;
    return plan;
}

void FaultsMet::add(const std::vector<kelvsim::RequestRecord> &log) {
    for (const auto &record : log) {
        const QString result = QString::fromStdString(record.result);
        dropped += result == QLatin1String("dropped");
        late += result.startsWith(QLatin1String("late"));
        duplicated += result.contains(QLatin1String("+duplicate"));
        malformed += result.contains(QLatin1String("+malformed"));
    }
}

QString FaultsMet::text() const {
    return QStringLiteral("dropped %1, late %2, duplicated %3, malformed %4")
        .arg(dropped)
        .arg(late)
        .arg(duplicated)
        .arg(malformed);
}

bool isCounterRegister(int reg) { return reg >= 0x070D && reg <= 0x075A; }

CheckedRegisters::CheckedRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity)
    : SwitchRegisters(identity), sim_(sim), wire_(switchRegisters(identity)) {}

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
    writes.append({reg & 0xFFFF, value});
    return wire_->write(reg, value);
}

ReferenceRegisters::ReferenceRegisters(kelvsim::SimControl &sim, const SwitchIdentity &identity)
    : SwitchRegisters(identity), sim_(sim) {}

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
    sim_.setFaultAll("drop", std::to_string(plan.dropPercent));
    sim_.setFaultAll("duplicate", std::to_string(plan.duplicatePercent));
    sim_.setFaultAll("late", std::to_string(plan.latePercent));
    sim_.setFaultAll("malformed", std::to_string(plan.malformedPercent));
}

FaultBench::~FaultBench() {
    for (const char *fault : {"drop", "duplicate", "late", "malformed"})
        sim_.setFaultAll(fault, "0");
}

void FaultBench::checkWrites(const SwitchIdentity &identity, const CheckedRegisters &wire,
                             const ReferenceRegisters &reference, bool ok, const char *what) {
    const auto log = sim_.requestLog();
    met_.add(log);
    EXPECT_EQ(wire.wrongValues, QStringList()) << what << " (seed " << plan_.seed << ")";
    EXPECT_EQ(writesText(appliedSets(log, identity.mac)), writesText(wire.writes))
        << what << ": the switch took other sets than the ones made (seed " << plan_.seed << ")";
    if (ok) {
        EXPECT_EQ(writesText(wire.writes), writesText(reference.writes))
            << what << " reported success (seed " << plan_.seed << ")";
    } else {
        EXPECT_TRUE(inOrderWithin(wire.writes, reference.writes))
            << what << " failed after writing " << writesText(wire.writes).toStdString() << ", asked for "
            << writesText(reference.writes).toStdString() << " (seed " << plan_.seed << ")";
    }
}

void FaultBench::begin() { sim_.clearRequestLog(); }

void FaultBench::endUnreferenced(const SwitchIdentity &identity, const CheckedRegisters &wire, bool ok,
                                 const char *what) {
    EXPECT_EQ(wire.wrongValues, QStringList()) << what << " (seed " << plan_.seed << ")";
    endUnreferenced(identity, wire.writes, ok, what);
}

void FaultBench::endUnreferenced(const SwitchIdentity &identity, const QList<Write> &writes, bool ok,
                                 const char *what) {
    const auto log = sim_.requestLog();
    met_.add(log);
    EXPECT_EQ(writesText(appliedSets(log, identity.mac)), writesText(writes)) << what << " (seed " << plan_.seed << ")";
    count(ok);
}

void FaultBench::expectEveryFaultMet() const {
    std::printf("%d operations succeeded, %d reported a failure; faults met: %s\n", succeeded_, failed_,
                qPrintable(met_.text()));
    std::fflush(stdout);
    EXPECT_TRUE(met_.all()) << "not every kind of fault happened: " << met_.text().toStdString() << " (seed "
                            << plan_.seed << ")";
    EXPECT_GT(succeeded_, 0);
}

} // namespace faultbench
