#include "widgets/ProgramPictures.h"

#include "core/files/Settings.h"

#include <QLabel>

// The pictures are compiled into a static library whose resource object no
// code refers to; registering them here pulls it in. Outside any namespace:
// Q_INIT_RESOURCE declares the registration function where it stands.
static void initResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(kelvConfig);
        return true;
    }();
    (void)done;
}

QIcon applicationIcon() {
    initResources();
    return QIcon(QStringLiteral(":/kelvConfig/kelvConfig.bmp"));
}

QPixmap loadLogo() {
    initResources();
    QPixmap logo(AppPaths::inWorkingDirectory(QStringLiteral("logo.bmp")));
    return logo.isNull() ? QPixmap(QStringLiteral(":/kelvConfig/logo.bmp")) : logo;
}

QLabel *logoLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("logo"));
    label->setPixmap(loadLogo());
    return label;
}
