// The open-file and save-file dialogs, replaceable by tests like the message boxes.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The chosen path, or an empty string when the user cancelled.
QString chooseOpenFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters);
QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters);

// Replaces a real dialog; an empty handler restores it. Returns the previous one.
using FileDialogHandler = std::function<QString(const QString &startPath, const QString &filters)>;
using OpenFileHandler = FileDialogHandler;
using SaveFileHandler = FileDialogHandler;
OpenFileHandler setOpenFileHandler(OpenFileHandler handler);
SaveFileHandler setSaveFileHandler(SaveFileHandler handler);
