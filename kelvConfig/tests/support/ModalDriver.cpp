#include "support/ModalDriver.h"

#include "mainwindow/tabulaDlg.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

void onNextModal(std::function<void(QWidget *dialog)> action, QWidget *current) {
    auto *timer = new QTimer(qApp);
    QPointer<QWidget> previous = current;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, previous] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == previous.data() || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start(10);
}

void initWithoutAdapter(CTabulaDlg &window, QString *adapterCaption) {
    onNextModal([adapterCaption](QWidget *dialog) {
        if (adapterCaption)
            *adapterCaption = dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window.OnInitDialog();
}
