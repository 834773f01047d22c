// Help's "About Osprel": the title and copyright of the settings file, the
// version and the logo.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
};
