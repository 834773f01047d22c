// What the script console keeps for the whole run of the program: whether
// it was unlocked (it starts locked on every start and, once unlocked, stays
// so), and the script file chosen last, offered again by the next file
// dialog. Used on the UI thread only.
#pragma once

#include <QString>

class ScriptConsoleState {
public:
    // Longest command line and unlock code compared.
    static constexpr int MaxCommandLength = 1023;
    // Longest file name kept.
    static constexpr int MaxFileNameLength = 260;

    bool isUnlocked() const { return unlocked_; }
    // Unlocks when the whole command line (its first MaxCommandLength
    // characters) equals the unlock code, case and blanks included; true
    // when it did.
    bool tryUnlock(const QString &commandLine, const QString &unlockCode);

    QString lastScriptFile() const { return lastScriptFile_; }
    void setLastScriptFile(const QString &path) { lastScriptFile_ = path.left(MaxFileNameLength); }

    // Locked, no file chosen: the state at start-up.
    void reset();

private:
    bool unlocked_ = false;
    QString lastScriptFile_;
};

ScriptConsoleState &scriptConsole();
