#include "widgets/SaveFileDialog.h"

#include <QFileDialog>

#include <utility>

namespace {
SaveFileHandler g_handler;
}

QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
                           const QString &filters) {
    if (g_handler)
        return g_handler(startPath, filters);
    return QFileDialog::getSaveFileName(parent, caption, startPath, filters);
}

SaveFileHandler setSaveFileHandler(SaveFileHandler handler) { return std::exchange(g_handler, std::move(handler)); }
