#include "dialogs/IntervalDialog.h"

#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <climits>

int leadingDecimal(const QString &text) {
    long long value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = std::min<long long>(value * 10 + (c.unicode() - '0'), INT_MAX);
    }
    return int(value);
}

IntervalDialog::IntervalDialog(const Texts &texts, int minimum, int current, QWidget *parent)
    : QDialog(parent), texts_(texts), minimum_(minimum), edit_(new QLineEdit(this)) {
    setWindowTitle(texts.caption);
    edit_->setObjectName(QStringLiteral("intervalEdit"));
    edit_->setMaxLength(128);
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    edit_->setText(QString::number(current));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(texts.label, this), 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("seconds"), this), 0, 2);
    layout->addWidget(buttons, 1, 0, 1, 3);
}

void IntervalDialog::accept() {
    const QString typed = edit_->text();
    const int value = leadingDecimal(typed);
    if (value < minimum_) {
        showMessageBox(texts_.tooSmall, QStringLiteral("warning"), QMessageBox::Warning, QMessageBox::Ok, this);
        edit_->setText(QString::number(minimum_));
        return;
    }
    apply(value, typed);
    QDialog::accept();
}
