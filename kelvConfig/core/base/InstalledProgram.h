// Whether this program runs from where it was installed (the install prefix's
// bin folder, as the package or `cmake --install` put it) or from a build
// tree. An installed program keeps the user's files in the user's folders; a
// build-tree run keeps them in the working directory.
#pragma once

#include <QString>

// True when `directory` is the install prefix's bin folder (compared as
// canonical paths, so /bin and /usr/bin of a merged /usr are the same).
bool isInstallBinDirectory(const QString &directory);
// isInstallBinDirectory of QCoreApplication::applicationDirPath(); false
// without an application object.
bool runsInstalled();
