// The program's pictures: its icon and the logo of the main window and the
// About dialog.
#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

QIcon applicationIcon();
// "logo.bmp" from the working directory when it decodes, else the built-in logo.
QPixmap loadLogo();
// A label named "logo" that shows loadLogo().
QLabel *logoLabel(QWidget *parent);
