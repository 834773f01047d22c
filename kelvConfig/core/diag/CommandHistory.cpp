#include "core/diag/CommandHistory.h"

void CommandHistory::add(const QString &command) {
    position_.reset();
    if (command.trimmed().isEmpty() || (!commands_.isEmpty() && commands_.last() == command))
        return;
    commands_.append(command);
    if (commands_.size() > MaxCommands)
        commands_.removeFirst();
}

std::optional<QString> CommandHistory::older(const QString &typed) {
    if (!position_) {
        if (commands_.isEmpty())
            return std::nullopt;
        typed_ = typed;
        position_ = commands_.size();
    }
    if (*position_ == 0)
        return std::nullopt;
    --*position_;
    return commands_[*position_];
}

std::optional<QString> CommandHistory::newer() {
    if (!position_)
        return std::nullopt;
    ++*position_;
    if (*position_ < commands_.size())
        return commands_[*position_];
    position_.reset();
    return typed_;
}
