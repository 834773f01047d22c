#include "core/base/InstalledProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#ifndef KELV_INSTALL_PROGRAMDIR
#error "KELV_INSTALL_PROGRAMDIR names the folder the programs are installed into (set by the build)"
#endif

namespace {
QString canonicalFolderOf(const QString &path) {
    return path.isEmpty() ? QString() : QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}
} // namespace

QString installedProgramFolder() { return QStringLiteral(KELV_INSTALL_PROGRAMDIR); }

bool runsFromFolder(const QString &programFolder, const QString &executablePath, const QString &argumentZero) {
    const QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    if (canonicalFolderOf(executablePath) == folder)
        return true;
    return argumentZero.contains(QLatin1Char('/')) && canonicalFolderOf(argumentZero) == folder;
}

bool runsInstalled() {
    if (!QCoreApplication::instance())
        return false;
    return runsFromFolder(installedProgramFolder(), QCoreApplication::applicationFilePath(),
                          QCoreApplication::arguments().value(0));
}
