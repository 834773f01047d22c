// Whether the program runs installed: from the programs' folder itself (the
// launcher of a user who may execute it) or through the dynamic loader, whose
// file is then the executable and argv[0] the program's path (the launcher
// of anybody else). A build tree's program, the launchers' folder and a name
// looked up in PATH are not the programs' folder.
#include "core/base/InstalledProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file system with a merged /usr: lib is a link to usr/lib.
class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"usr/lib/kelv", "usr/lib/x86_64-linux-gnu", "usr/bin", "build/kelvctl"})
            ASSERT_TRUE(QDir(root.path()).mkpath(folder));
        ASSERT_TRUE(QFile::link(path("usr/lib"), path("lib")));
        for (const char *file : {"usr/lib/kelv/kelvctl", "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
                                 "usr/bin/kelvctl", "build/kelvctl/kelvctl"}) {
            QFile made(path(file));
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { QDir::setCurrent(previousCurrent); }

    QString path(const QString &relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    const QString previousCurrent = QDir::currentPath();
};

TEST_F(InstalledProgram, RunsFromTheProgramsFolderByItsExecutableOrByArgumentZero) {
    struct Case {
        const char *name;
        const char *current;    // current directory, relative to the root
        const char *executable; // the process's executable, relative to the root
        QString argumentZero;   // absolute when it starts with "@/" (the root)
        bool installed;
    };
    const Case cases[] = {
        {"the program itself, by its path", "", "usr/lib/kelv/kelvctl", "@/usr/lib/kelv/kelvctl", true},
        {"the program itself, by a name from PATH", "", "usr/lib/kelv/kelvctl", "kelvctl", true},
        {"the program itself, no argv[0]", "", "usr/lib/kelv/kelvctl", "", true},
        {"through the loader, by the program's path", "", "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
         "@/usr/lib/kelv/kelvctl", true},
        {"through the loader, by the merged /usr's other path", "", "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
         "@/lib/kelv/kelvctl", true},
        {"through the loader, by a path from the current directory", "usr/lib",
         "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2", "kelv/kelvctl", true},
        {"through the loader, by a name from PATH in the programs' folder", "usr/lib/kelv",
         "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2", "kelvctl", false},
        {"through the loader, a build tree's program", "", "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
         "@/build/kelvctl/kelvctl", false},
        {"through the loader, the launcher's path", "", "usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
         "@/usr/bin/kelvctl", false},
        {"a build tree's program", "", "build/kelvctl/kelvctl", "@/build/kelvctl/kelvctl", false},
        {"a build tree's program, started in the programs' folder", "usr/lib/kelv", "build/kelvctl/kelvctl",
         "../../../build/kelvctl/kelvctl", false},
        {"a program in the launchers' folder", "", "usr/bin/kelvctl", "@/usr/bin/kelvctl", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir::setCurrent(path(c.current)));
        QString argumentZero = c.argumentZero;
        if (argumentZero.startsWith(QLatin1String("@/")))
            argumentZero = path(argumentZero.mid(2));
        EXPECT_EQ(runsFromFolder(path("usr/lib/kelv"), path(c.executable), argumentZero), c.installed);
        EXPECT_EQ(runsFromFolder(path("lib/kelv"), path(c.executable), argumentZero), c.installed)
            << "the programs' folder named by the merged /usr's other path";
    }
}

// A programs' folder that is not there (a build for another prefix) is
// nobody's: not even a path inside it counts.
TEST_F(InstalledProgram, AProgramsFolderThatDoesNotExistMatchesNothing) {
    const QString missing = path("opt/kelv/lib/kelv");
    EXPECT_FALSE(runsFromFolder(missing, missing + "/kelvctl", missing + "/kelvctl"));
    EXPECT_FALSE(runsFromFolder(missing, {}, {}));
}

} // namespace
