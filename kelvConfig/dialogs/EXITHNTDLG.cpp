#include "dialogs/EXITHNTDLG.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CExitHntDlg::CExitHntDlg(SaveActions actions, QWidget *parent)
    : QDialog(parent), actions_(std::move(actions)),
      toFile_(new QRadioButton(QStringLiteral("Save to configuration file"))),
      toHardware_(new QRadioButton(QStringLiteral("Save to hardware"))) {
    setWindowTitle(QStringLiteral("HNT"));
    toFile_->setObjectName(QStringLiteral("saveToFile"));
    toHardware_->setObjectName(QStringLiteral("saveToHardware"));
    toFile_->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *yes = buttons->addButton(QStringLiteral("Yes"), QDialogButtonBox::YesRole);
    QPushButton *no = buttons->addButton(QStringLiteral("No"), QDialogButtonBox::NoRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    yes->setObjectName(QStringLiteral("yesButton"));
    no->setObjectName(QStringLiteral("noButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &CExitHntDlg::onYes);
    connect(no, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Save the modifications to configuration file or hardware?"), this));
    layout->addWidget(toFile_);
    layout->addWidget(toHardware_);
    layout->addWidget(buttons);
}

CExitHntDlg::Choice CExitHntDlg::choice() const { return toHardware_->isChecked() ? SaveToHardware : SaveToFile; }

void CExitHntDlg::onYes() {
    const auto &save = choice() == SaveToHardware ? actions_.toHardware : actions_.toFile;
    if (save)
        save();
    accept(); // closes whatever the save did
}
