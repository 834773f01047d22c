#include "widgets/FileDialog.h"

#include <QFileDialog>

#include <utility>

namespace {
FileDialogHandler g_open;
FileDialogHandler g_save;
} // namespace

QString chooseOpenFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters) {
    return g_open ? g_open(startPath, filters) : QFileDialog::getOpenFileName(parent, caption, startPath, filters);
}

QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters) {
    return g_save ? g_save(startPath, filters) : QFileDialog::getSaveFileName(parent, caption, startPath, filters);
}

OpenFileHandler setOpenFileHandler(OpenFileHandler handler) { return std::exchange(g_open, std::move(handler)); }

SaveFileHandler setSaveFileHandler(SaveFileHandler handler) { return std::exchange(g_save, std::move(handler)); }
