#include "dialogs/SureDlg.h"

CSureDlg::CSureDlg(QWidget *parent)
    : YesNoDialog(QStringLiteral("Device Reset"),
                  QStringLiteral("It will reset the system to factory defaults, are you sure?"), parent) {
    setObjectName(QStringLiteral("factoryDefaultsQuestion"));
}
