// The save-file dialog, replaceable by tests like the open-file dialog.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The chosen path, or an empty string when the user cancelled.
QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
                           const QString &filters);

using SaveFileHandler = std::function<QString(const QString &startPath, const QString &filters)>;
// Replaces the real dialog; an empty handler restores it. Returns the previous one.
SaveFileHandler setSaveFileHandler(SaveFileHandler handler);
