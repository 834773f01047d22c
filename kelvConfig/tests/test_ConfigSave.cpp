// Save configuration into a file that cannot be written: the save returns
// the file and the reason every time it fails, and leaves the one report of
// a failed settings write to the writes nobody is told about.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/program/SavedPortLayout.h"
#include "core/base/ProgramState.h"
#include "core/config/GlobalConfig.h"
#include "core/files/Settings.h"
#include "support/FakeSwitch.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

const MacAddress kSwitch = testMac(QStringLiteral("0A:1B:2C:3D:4E:5F"));

// Writes one key; `duringSave` runs first, as another program might act on
// the file while the registers are read.
class OneKeySection : public ConfigFileSection {
public:
    std::function<void(const QString &path)> duringSave;
    QString name() const override { return QStringLiteral("Port Config"); }
    RegisterStatus save(SwitchRegisters &, const IniFile &file, Clock &) const override {
        if (duringSave)
            duringSave(file.path());
        file.writeString(name(), QStringLiteral("Enable_1"), QStringLiteral("0x3"));
        return registerDone();
    }
    RegisterStatus load(SwitchRegisters &, const IniFile &, Clock &) const override { return registerDone(); }
};

struct SaveFixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    OneKeySection section;
    QStringList reports; // of the first-failure reporter
    QString path = dir.file(QStringLiteral("0A_1B_2C_3D_4E_5F.kcf"));

    SaveFixture() {
        network.add(kSwitch);
        activeSwitch().setIdentity(kSwitch, 0x1234);
        DiscoveredSwitchCount = 1;
        configSections().clear();
        configSections().add(&section);
        setIniWriteFailureReporter(
            [this](const QString &p, const QString &reason) { reports << p + QStringLiteral(": ") + reason; });
    }
    ~SaveFixture() {
        setIniWriteFailureReporter({});
        restoreBuiltInSections();
    }
};

TEST(SaveConfiguration, EveryFailedSaveReturnsTheFileAndTheReason) {
    struct Case {
        const char *name;
        std::function<void(SaveFixture &)> arrange;
        QString reason; // how the reason starts; empty: the save works
    };
    const Case cases[] = {
        {"nothing in the way", [](SaveFixture &) {}, {}},
        {"a directory where the file belongs", [](SaveFixture &f) { ASSERT_TRUE(QDir().mkdir(f.path)); },
         QStringLiteral("not a regular file but a directory")},
        {"a FIFO where the file belongs",
         [](SaveFixture &f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f.path).constData(), 0600), 0); },
         QStringLiteral("not a regular file but a FIFO")},
        {"the file becomes a directory while the registers are read",
         [](SaveFixture &f) {
             f.section.duringSave = [](const QString &path) {
                 QFile::remove(path); // a file of an earlier save, if any
                 QDir().mkdir(path);
             };
         },
         QStringLiteral("not a regular file but a directory")},
        {"the working directory is gone",
         [](SaveFixture &f) {
             const QString gone = f.dir.file(QStringLiteral("gone"));
             AppPaths::setWorkingDirectory(gone);
             f.path = gone + QStringLiteral("/0A_1B_2C_3D_4E_5F.kcf");
         },
         QStringLiteral("cannot create a temporary file beside it")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture f;
        c.arrange(f);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            const ConfigFiles::SaveResult result = ConfigFiles::saveActiveSwitchConfig(f.network);
            EXPECT_EQ(result.path, f.path);
            if (c.reason.isEmpty()) {
                EXPECT_EQ(result.problem, QString());
                EXPECT_EQ(IniFile(f.path).readString(QStringLiteral("Port Config"), QStringLiteral("Enable_1"), {}),
                          QStringLiteral("0x3"));
            } else {
                EXPECT_TRUE(result.problem.startsWith(c.reason)) << result.problem.toStdString();
            }
        }
        // The caller tells these failures; the one report stays for a
        // settings write that fails later.
        EXPECT_EQ(f.reports, QStringList());
        const QString unwritable = f.dir.file(QStringLiteral("missing/kelv.ini"));
        EXPECT_FALSE(IniFile(unwritable).writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1")));
        EXPECT_EQ(f.reports.size(), 1);
    }
}

// A switch other than the active one, into a file of the caller's choice,
// with nothing discovered: every section reads the switch handed in, and a
// file that is there keeps the keys no section writes.
TEST(SaveConfiguration, AnySwitchSavesIntoTheFileNamed) {
    SaveFixture f;
    DiscoveredSwitchCount = 0;
    const MacAddress other = testMac(QStringLiteral("02:00:00:00:10:02"));
    f.network.add(other).with(0x0607, 0x12).with(0x0206, 0x24); // 24 ports, port map 1
    configSections().add(&globalConfigSection());
    const QString path = f.dir.file(QStringLiteral("elsewhere.kcf"));
    ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("Mine"), QStringLiteral("kept"), QStringLiteral("1")));
    QStringList savedFrom;
    f.section.duringSave = [&](const QString &p) { savedFrom << p; };

    const auto registers = f.network.registers({other, 0x1234});
    const ConfigFiles::SaveResult result = ConfigFiles::saveSwitchConfig(*registers, path);
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.problem, QString());
    EXPECT_EQ(f.network.log(), (QStringList{QStringLiteral("read 0x0206 -> 0x0024 @02:00:00:00:10:02"),
                                            QStringLiteral("read 0x0607 -> 0x0012 @02:00:00:00:10:02")}));
    const IniFile saved(path);
    // The layout the file comes from, in a section of its own.
    EXPECT_EQ(saved.readString(QStringLiteral("Port Layout"), QStringLiteral("PortCount"), {}), QStringLiteral("0x18"));
    EXPECT_EQ(saved.readString(QStringLiteral("Port Layout"), QStringLiteral("PortMap"), {}), QStringLiteral("0x1"));
    EXPECT_EQ(SavedPortLayout::of(saved), (PortLayout{1, 24}));
    EXPECT_EQ(saved.readString(QStringLiteral("Global Config"), QStringLiteral("value"), {}), QStringLiteral("0x12"));
    EXPECT_EQ(saved.readString(QStringLiteral("Port Config"), QStringLiteral("Enable_1"), {}), QStringLiteral("0x3"));
    EXPECT_EQ(saved.readString(QStringLiteral("Mine"), QStringLiteral("kept"), {}), QStringLiteral("1"));
    EXPECT_EQ(savedFrom, QStringList{path});
    EXPECT_FALSE(QFile::exists(f.dir.file(QStringLiteral("0A_1B_2C_3D_4E_5F.kcf")))) << "the active switch's file";
}

// What a file says of the layout it was saved from: only a whole layout
// that a switch can have.
TEST(SavedPortLayout, AFileNamesItsLayoutOnlyWhenBothKeysAreValid) {
    SaveFixture f;
    const QString path = f.dir.file(QStringLiteral("layout.kcf"));
    struct Case {
        const char *portCount;
        const char *portMap;
        std::optional<PortLayout> layout;
    };
    const Case cases[] = {
        {"0x1A", "0x2", PortLayout{2, 26}}, {"0x18", "0x0", PortLayout{0, 24}}, {"24", "7", PortLayout{7, 24}},
        {"0x19", "0x0", std::nullopt},      {"0x1A", "0x8", std::nullopt},      {"0x1A", "two", std::nullopt},
        {"", "0x1", std::nullopt},          {"0x1A", nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        const IniFile file(path);
        file.writeString(QStringLiteral("Port Layout"), QStringLiteral("PortCount"), QString::fromLatin1(c.portCount));
        if (c.portMap)
            file.writeString(QStringLiteral("Port Layout"), QStringLiteral("PortMap"), QString::fromLatin1(c.portMap));
        EXPECT_EQ(SavedPortLayout::of(file), c.layout) << c.portCount << " " << (c.portMap ? c.portMap : "none");
    }
}

} // namespace
