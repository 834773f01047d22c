// The "Switch" dialog: edits one entry of the switch database (name, MAC
// text, authentication key text). OK refuses a key outside 0..0xFFFF with
// "Authentication Key error" and stays open; Cancel empties the record.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

struct SwitchRecordTexts {
    static constexpr int MaxChars = 39;
    QString name;
    QString macText;
    QString keyText;
};

class CEditDB : public QDialog {
    Q_OBJECT
public:
    // The dialog writes its result back into record when it closes.
    CEditDB(SwitchRecordTexts &record, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

private:
    SwitchRecordTexts &record_;
    QLineEdit *name_;
    QLineEdit *mac_;
    QLineEdit *key_;
};
