#include "dialogs/ResetEventDlg.h"

#include "core/files/Settings.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CResetEventDlg::CResetEventDlg(QWidget *parent)
    : QDialog(parent), prompt_(new QRadioButton(QStringLiteral("Prompt this information next time"))),
      ignore_(new QRadioButton(QStringLiteral("Ignore"))),
      load_(new QRadioButton(QStringLiteral("Load the configuration file automatically"))) {
    setWindowTitle(QStringLiteral("Reset-Event control"));
    prompt_->setObjectName(QStringLiteral("resetPrompt"));
    ignore_->setObjectName(QStringLiteral("resetIgnore"));
    load_->setObjectName(QStringLiteral("resetLoad"));

    auto *group = new QGroupBox(QStringLiteral("The detection of the switch has been shut down"), this);
    auto *groupLayout = new QVBoxLayout(group);
    for (QRadioButton *button : {prompt_, ignore_, load_})
        groupLayout->addWidget(button);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    switch (settingsFile().readInt(Ini::System, Ini::ResetEventKey, 0)) {
    case 1: ignore_->setChecked(true); break;
    case 2: load_->setChecked(true); break;
    default: prompt_->setChecked(true); break;
    }
}

int CResetEventDlg::selectedMode() const { return ignore_->isChecked() ? 1 : load_->isChecked() ? 2 : 0; }

void CResetEventDlg::accept() {
    settingsFile().writeString(Ini::System, Ini::ResetEventKey, QString::number(selectedMode()));
    QDialog::accept();
}
