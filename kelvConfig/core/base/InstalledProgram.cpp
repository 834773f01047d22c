#include "core/base/InstalledProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifndef KELV_INSTALL_BINDIR
#error "KELV_INSTALL_BINDIR names the install prefix's bin folder (set by the build)"
#endif

bool isInstallBinDirectory(const QString &directory) {
    const QString installed = QFileInfo(QStringLiteral(KELV_INSTALL_BINDIR)).canonicalFilePath();
    return !installed.isEmpty() && QFileInfo(directory).canonicalFilePath() == installed;
}

bool runsInstalled() {
    return QCoreApplication::instance() && isInstallBinDirectory(QCoreApplication::applicationDirPath());
}
