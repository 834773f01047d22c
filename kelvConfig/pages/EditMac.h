// The "Edit MAC address" page, a production-line tool present only when
// [APPLICATION] editMac is not 0: "set MAC" stores the typed address in the
// connected board through the switch's controller, then advances the
// address for the next board by the increment in the chosen byte. Every
// attempt is logged in the page's sorted list and appended to "maclog.ini"
// in the working directory. Unlike the other pages it works whether or not
// a switch was discovered; it reads nothing when it is shown.
//
// The attempt runs on the page's worker: the page stays painted while the
// controller takes the bytes, and its controls wait until the attempt ends,
// so one press programs one board.
#pragma once

#include "core/diag/MacProgramming.h"
#include "pages/SwitchPage.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CEditMac : public SwitchPage {
    Q_OBJECT
public:
    explicit CEditMac(QWidget *parent = nullptr);

    // "set MAC".
    void setMac();

protected:
    const RegisterMessageTable &registerMessages() const override;

private:
    MacByteTexts byteTexts() const;
    void moveFocusOnTyping(int byte, const QString &text);
    void finishAttempt(const MacProgramResult &result, const MacByteTexts &bytes, int offset, const QString &increment);
    void log(const QString &text);

    QGroupBox *group_;
    QComboBox *offset_;
    QLineEdit *increment_;
    std::array<QLineEdit *, 6> bytes_{};
    QPushButton *setMac_;
    QListWidget *log_;
};
