// The main window at twice the usual scale (QT_SCALE_FACTOR=2, set before
// the application starts): it must fit a 1280x1024 screen, whose usable
// area is then 640x512 device-independent pixels.
#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/WaitUntil.h"
#include "pages/propStatus_Overview1.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

class MainWindowScaleTest : public QObject {
    Q_OBJECT

private slots:
    void fitsA1280x1024ScreenAtScale2();
};

void MainWindowScaleTest::fitsA1280x1024ScreenAtScale2() {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary}; // thirty switches fill the selector with long entries
    for (int n = 1; n <= 30; ++n)
        network.add(*MacAddress::fromText(QString::asprintf("02:00:00:00:10:%02d", n))).with(0x0006, 0x0003);
    MessageBoxRecorder boxes;
    CTabulaDlg window;
    initWithoutAdapter(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *overview = window.findChild<CpropStatus_Overview1 *>();
    QVERIFY(waitUntil([&] { return !overview->isDiscoveryBusy(); }));
    QCOMPARE(overview->deviceList()->topLevelItemCount(), 30);
    const qreal scale = window.devicePixelRatio();
    QCOMPARE(scale, 2.0);

    // The smallest the window can be, in device pixels, with room for the
    // window manager's frame and a panel.
    const QSize screenPixels(1280, 1024);
    const QSize frameAndPanel(16, 48 + 40);
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize()) * scale;
    QVERIFY2(minimum.width() + frameAndPanel.width() <= screenPixels.width() &&
                 minimum.height() + frameAndPanel.height() <= screenPixels.height(),
             qPrintable(QString("minimum %1x%2 device pixels").arg(minimum.width()).arg(minimum.height())));

    // The first size follows the screen's usable area, whatever the scale.
    const QSize available = window.screen()->availableGeometry().size();
    QVERIFY2(window.width() <= available.width() || window.width() == window.minimumSizeHint().width(),
             qPrintable(QString("width %1 on %2").arg(window.width()).arg(available.width())));
    const QSize first = firstWindowSize(QSize(820, 620), screenPixels / scale);
    QVERIFY(first.width() * scale <= screenPixels.width() && first.height() * scale <= screenPixels.height());
    QVERIFY(first.expandedTo(window.minimumSizeHint()) == first);

    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
    window.close();
}

int main(int argc, char **argv) {
    qputenv("QT_SCALE_FACTOR", "2"); // read when the application starts
    QApplication app(argc, argv);
    MainWindowScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindowScale.moc"
