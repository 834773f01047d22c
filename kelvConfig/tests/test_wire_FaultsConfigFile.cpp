// The configuration file while the simulator loses requests and loses,
// repeats, delays and spoils replies: a save stores only values the switch
// holds (a register that could not be read keeps no key), and a load writes
// only what the file says, each section as it would without faults.
#include "support/FaultBenchTest.h"

#include "core/program/ConfigFiles.h"

#include <QFile>
#include <QMap>
#include <QSet>

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

// "section/key" -> value of an INI text.
QMap<QString, QString> iniKeys(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    QMap<QString, QString> keys;
    QString section;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            keys.insert(section + QLatin1Char('/') + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

class ConfigFileUnderFaults : public FaultBenchTest {
protected:
    void SetUp() override {
        FaultBenchTest::SetUp();
        previousReporter = setSectionErrorReporter(
            [this](const RegisterError &error, const RegisterMessageTable &) { reported.append(error); });
    }
    void TearDown() override { setSectionErrorReporter(previousReporter); }

    QList<RegisterError> reported; // what the GUI would show, one message box each
    SectionErrorReporter previousReporter;
};

TEST_F(ConfigFileUnderFaults, SaveStoresOnlyTheSwitchsValuesAndLoadWritesOnlyTheFilesValues) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    const SwitchIdentity from = identityOf(kCore);
    const SwitchIdentity to = identityOf(kEdge);

    FaultBench bench(*sim, faultPlan(71));
    for (int round = 0; bench.wantsMore(round, 2, 4); ++round) {
        poke(kCore, 0x0607, 0x8000 | (round << 1));
        poke(kCore, 0x0401, 0x0F0F << (round % 4));
        const QString referencePath = QStringLiteral("reference%1.ini").arg(round);
        const QString wirePath = QStringLiteral("wire%1.ini").arg(round);
        ReferenceRegisters reference(*sim, from);
        ASSERT_TRUE(ConfigFiles::saveSwitchConfig(reference, referencePath).problem.isEmpty());

        bench.begin();
        reported.clear();
        CheckedRegisters wire(*sim, from);
        ASSERT_TRUE(ConfigFiles::saveSwitchConfig(wire, wirePath).problem.isEmpty());
        bench.endUnreferenced(from, wire, wire.readsFailed == 0, "Save configuration");
        const auto expected = iniKeys(referencePath);
        const auto saved = iniKeys(wirePath);
        for (auto key = saved.begin(); key != saved.end(); ++key)
            EXPECT_EQ(key.value(), expected.value(key.key(), QStringLiteral("<none>")))
                << key.key().toStdString() << " seed " << bench.plan().seed;
        if (wire.readsFailed == 0) {
            EXPECT_EQ(saved, expected);
        }
        // Every section left incomplete says so (one report per section).
        QSet<QString> incomplete;
        for (auto key = expected.begin(); key != expected.end(); ++key)
            if (!saved.contains(key.key()))
                incomplete.insert(key.key().section(QLatin1Char('/'), 0, 0));
        EXPECT_GE(reported.size(), incomplete.size())
            << QStringList(incomplete.values()).join(QLatin1Char(',')).toStdString() << " seed " << bench.plan().seed;

        bench.run<int>(
            to,
            [&](SwitchRegisters &r) {
                return Outcome<int>{configSections().loadAll(r, IniFile(referencePath), clock)};
            },
            "Load configuration");
    }
    bench.expectEveryFaultMet();
}

} // namespace
