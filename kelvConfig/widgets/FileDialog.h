// The open-file dialog, replaceable by tests like the message boxes.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The chosen path, or an empty string when the user cancelled.
QString chooseOpenFileName(QWidget *parent, const QString &caption, const QString &startPath,
                           const QString &filters);

using OpenFileHandler = std::function<QString(const QString &startPath, const QString &filters)>;
OpenFileHandler setOpenFileHandler(OpenFileHandler handler);
