// A small modal question with "Yes" (the default button) and "No". Escape
// and the close box answer No. exec() returns Accepted for Yes.
#pragma once

#include <QDialog>

class QPushButton;

class YesNoDialog : public QDialog {
    Q_OBJECT
protected:
    YesNoDialog(const QString &caption, const QString &question, QWidget *parent);

    // What Yes does before the dialog closes with Yes; nothing by default.
    virtual void onYes() {}

private:
    QPushButton *yes_;
    QPushButton *no_;
};
