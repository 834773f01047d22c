#include "mainwindow/tabula.h"

#include "core/program/ProgramStart.h"
#include "mainwindow/tabulaDlg.h"
#include "widgets/ProgramPictures.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>

int CTabulaApp::run() {
    QApplication::setWindowIcon(applicationIcon());
    startProgram(QDir::currentPath());

    CTabulaDlg window;
    window.OnInitDialog();
    // Shown as an ordinary window, not run modally: a modal dialog would be
    // kept out of the task bar and Alt+Tab by many window managers.
    QEventLoop loop;
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    return 0; // the library's threads end with the process
}
