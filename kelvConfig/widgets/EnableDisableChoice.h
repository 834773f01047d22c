// A labelled "Enable" / "Disable" radio pair on one row of a grid. Each pair
// has its own button group, so pairs on one page do not exclude each other.
// "Enable" is chosen at first. Each button is named for screen readers with
// the row's label: "Broadcast Storm Filtering Control: Enable".
#pragma once

#include <QString>

class QButtonGroup;
class QGridLayout;
class QRadioButton;
class QWidget;

class EnableDisableChoice {
public:
    // The buttons are named objectNamePrefix + "Enable" / "Disable".
    EnableDisableChoice(const QString &label, const QString &objectNamePrefix, QGridLayout *grid, int row,
                        QWidget *parent);

    bool isEnable() const;
    void choose(bool enable);

    QRadioButton *enableButton() const { return enable_; }
    QRadioButton *disableButton() const { return disable_; }

private:
    QRadioButton *enable_;
    QRadioButton *disable_;
    QButtonGroup *group_;
};
