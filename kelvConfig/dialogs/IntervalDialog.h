// The two polling interval dialogs: a digits-only edit box whose value must
// reach a minimum; a smaller value is refused with a warning, the edit box
// is set to the minimum and the dialog stays open.
#pragma once

#include <QDialog>

class QLineEdit;

// The leading decimal digits of text as a number (no digits: 0); saturates
// instead of overflowing.
int leadingDecimal(const QString &text);

class IntervalDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString caption;
        QString label;
        QString tooSmall; // shown when the value is below the minimum
    };
    IntervalDialog(const Texts &texts, int minimum, int current, QWidget *parent);

    QLineEdit *edit() const { return edit_; }
    void accept() override;

protected:
    // Takes the accepted value; typedText is the edit box as the user left it.
    virtual void apply(int value, const QString &typedText) = 0;

private:
    Texts texts_;
    int minimum_;
    QLineEdit *edit_;
};
