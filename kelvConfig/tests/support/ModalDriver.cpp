#include "support/ModalDriver.h"

#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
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

struct ScopedWorkingDirectory::Impl {
    QTemporaryDir dir;
    QString previous = AppPaths::workingDirectory();
};

ScopedWorkingDirectory::ScopedWorkingDirectory() : impl_(new Impl) {
    AppPaths::setWorkingDirectory(impl_->dir.path());
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    AppPaths::setWorkingDirectory(impl_->previous);
    delete impl_;
}

QString ScopedWorkingDirectory::path() const { return impl_->dir.path(); }

QString ScopedWorkingDirectory::file(const QString &name) const { return impl_->dir.filePath(name); }
