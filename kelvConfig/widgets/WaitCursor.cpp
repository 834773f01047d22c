#include "widgets/WaitCursor.h"

#include "core/base/UiThread.h"

#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor() {
    runOnUiThread([] { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); });
}

WaitCursor::~WaitCursor() {
    runOnUiThread([] { QApplication::restoreOverrideCursor(); });
}
