#include "dialogs/EditDB.h"

#include "widgets/MessageBox.h"
#include "core/files/SwitchList.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *recordField(const QString &objectName, const QString &text, QWidget *parent) {
    auto *edit = new QLineEdit(text.left(SwitchRecordTexts::MaxChars), parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(SwitchRecordTexts::MaxChars);
    return edit;
}
} // namespace

CEditDB::CEditDB(SwitchRecordTexts &record, QWidget *parent)
    : QDialog(parent), record_(record), name_(recordField(QStringLiteral("switchName"), record.name, this)),
      mac_(recordField(QStringLiteral("switchMac"), record.macText, this)),
      key_(recordField(QStringLiteral("switchKey"), record.keyText, this)) {
    setWindowTitle(QStringLiteral("Switch"));
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name:"), name_);
    fields->addRow(QStringLiteral("MAC address:"), mac_);
    fields->addRow(QStringLiteral("Authentication Key:"), key_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditDB::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditDB::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void CEditDB::accept() {
    if (!isValidAuthKey(parseKeyText(key_->text()))) {
        showMessageBox(QStringLiteral("Authentication Key error"), QString(), QMessageBox::Warning, QMessageBox::Ok,
                       this);
        return;
    }
    record_ = {name_->text(), mac_->text(), key_->text()};
    QDialog::accept();
}

void CEditDB::reject() {
    record_ = {};
    QDialog::reject();
}
