#include "widgets/EnableDisableChoice.h"

#include "widgets/AccessibleNames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

EnableDisableChoice::EnableDisableChoice(const QString &label, const QString &objectNamePrefix, QGridLayout *grid,
                                         int row, QWidget *parent)
    : enable_(new QRadioButton(QStringLiteral("Enable"), parent)),
      disable_(new QRadioButton(QStringLiteral("Disable"), parent)), group_(new QButtonGroup(parent)) {
    enable_->setObjectName(objectNamePrefix + QStringLiteral("Enable"));
    disable_->setObjectName(objectNamePrefix + QStringLiteral("Disable"));
    group_->addButton(enable_);
    group_->addButton(disable_);
    enable_->setChecked(true);
    enable_->setAccessibleName(choiceAccessibleName(label, enable_->text()));
    disable_->setAccessibleName(choiceAccessibleName(label, disable_->text()));
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(enable_, row, 1);
    grid->addWidget(disable_, row, 2);
}

bool EnableDisableChoice::isEnable() const { return enable_->isChecked(); }

void EnableDisableChoice::choose(bool enable) { (enable ? enable_ : disable_)->setChecked(true); }
