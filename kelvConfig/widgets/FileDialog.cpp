#include "widgets/FileDialog.h"

#include <QFileDialog>

#include <utility>

namespace {
OpenFileHandler g_handler;
}

QString chooseOpenFileName(QWidget *parent, const QString &caption, const QString &startPath,
                           const QString &filters) {
    if (g_handler)
        return g_handler(startPath, filters);
    return QFileDialog::getOpenFileName(parent, caption, startPath, filters);
}

OpenFileHandler setOpenFileHandler(OpenFileHandler handler) { return std::exchange(g_handler, std::move(handler)); }
