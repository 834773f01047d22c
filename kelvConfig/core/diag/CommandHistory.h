// The commands run from the script console's command line, walked with Up
// and Down: Up goes to older commands, Down back to newer ones and, past
// the newest, to the line as it was typed before the walk began.
//
// A command run twice in a row is kept once, blank lines never; the oldest
// commands go once MaxCommands are kept.
#pragma once

#include <QStringList>

#include <optional>

class CommandHistory {
public:
    static constexpr int MaxCommands = 100;

    // A command that ran; ends any walk.
    void add(const QString &command);
    // The next older command, or nothing at the oldest (or without any).
    // `typed`, the command line now, is kept when a walk begins.
    std::optional<QString> older(const QString &typed);
    // The next newer command, past the newest the line typed before the
    // walk; nothing when no walk is on.
    std::optional<QString> newer();

    QStringList commands() const { return commands_; } // oldest first

private:
    QStringList commands_;
    std::optional<qsizetype> position_; // while walking: the command shown
    QString typed_;
};
