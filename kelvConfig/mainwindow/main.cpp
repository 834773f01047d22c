#include "mainwindow/tabula.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvConfig"));
    return CTabulaApp().run();
}
