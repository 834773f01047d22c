#pragma once

#include <QString>

#include <optional>

// Writes text to a file; the error text when it cannot.
std::optional<QString> writeTextFile(const QString &path, const QString &text);
