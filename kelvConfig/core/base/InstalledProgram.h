// Whether this program runs from where it was installed (the programs' own
// folder, where the package or `cmake --install` put it; the launchers of the
// bin folder start it from there) or from a build tree. An installed program
// keeps the user's files in the user's folders; a build-tree run keeps them in
// the working directory.
#pragma once

#include <QString>

// The folder the programs are installed into (absolute, set by the build).
QString installedProgramFolder();

// True when a process runs a program of `programFolder`: its executable
// (`executablePath`) lies there, or the path it was started by
// (`argumentZero`, argv[0]) does. The second covers a run through the dynamic
// loader, whose own file is then the executable: a launcher starts the
// program that way for a user who may not execute it. An argumentZero without
// a slash was looked up in PATH and names no folder; a relative one counts
// from the current directory. Folders compare as canonical paths (so /lib and
// /usr/lib of a merged /usr are the same); a folder that does not exist
// matches nothing. This only chooses where the user's files go, so trusting
// argv[0] gives nobody more than their own files elsewhere.
bool runsFromFolder(const QString &programFolder, const QString &executablePath, const QString &argumentZero);

// runsFromFolder of installedProgramFolder(), the application's executable
// and its argv[0]; false without an application object.
bool runsInstalled();
