#include "dialogs/YesNoDialog.h"

#include "widgets/NamedButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

YesNoDialog::YesNoDialog(const QString &caption, const QString &question, QWidget *parent)
    : QDialog(parent), yes_(namedButton(QStringLiteral("Yes"), QStringLiteral("yesButton"), this)),
      no_(namedButton(QStringLiteral("No"), QStringLiteral("noButton"), this)) {
    setWindowTitle(caption);
    setModal(true);
    auto *text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("question"));
    yes_->setDefault(true);
    yes_->setAccessibleDescription(question);
    no_->setAccessibleDescription(question);
    connect(yes_, &QPushButton::clicked, this, [this] {
        // The buttons wait while Yes does its work, so it runs once.
        yes_->setEnabled(false);
        no_->setEnabled(false);
        onYes();
        accept();
    });
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}
