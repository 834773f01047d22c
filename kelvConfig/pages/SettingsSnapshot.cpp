#include "pages/SettingsSnapshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace {

std::optional<QVariant> valueOf(const QWidget *widget) {
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->isCheckable() ? std::optional<QVariant>(button->isChecked()) : std::nullopt;
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable() ? QVariant(combo->currentText()) : QVariant(combo->currentIndex());
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        // A combo's own edit is the combo's value; a display-only field is none.
        return qobject_cast<const QComboBox *>(edit->parentWidget()) || edit->isReadOnly()
                   ? std::nullopt
                   : std::optional<QVariant>(edit->text());
    if (auto *spin = qobject_cast<const QSpinBox *>(widget))
        return spin->value();
    return std::nullopt;
}

void setValue(QWidget *widget, const QVariant &value) {
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setChecked(value.toBool());
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->isEditable() ? combo->setCurrentText(value.toString()) : combo->setCurrentIndex(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value.toInt());
}

void watch(QWidget *widget, const std::function<void()> &changed) {
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QObject::connect(button, &QAbstractButton::toggled, button, [changed] { changed(); });
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [changed] { changed(); });
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        QObject::connect(edit, &QLineEdit::textChanged, edit, [changed] { changed(); });
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [changed] { changed(); });
}

} // namespace

void SettingsSnapshot::take(QWidget *root, const std::function<void()> &changed) {
    values_.clear();
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const std::optional<QVariant> value = valueOf(widget);
        if (!value)
            continue;
        values_.emplace_back(widget, *value);
        const bool known =
            std::any_of(watched_.begin(), watched_.end(), [widget](const QPointer<QWidget> &w) { return w == widget; });
        if (!known) {
            watched_.emplace_back(widget);
            watch(widget, changed);
        }
    }
}

bool SettingsSnapshot::differs() const {
    return std::any_of(values_.begin(), values_.end(), [](const auto &entry) {
        return entry.first && valueOf(entry.first) != std::optional<QVariant>(entry.second);
    });
}

void SettingsSnapshot::restore() const {
    // Unchecked buttons first: a radio pair's chosen button then wins.
    for (bool checkedPass : {false, true})
        for (const auto &[widget, value] : values_) {
            if (!widget)
                continue;
            const bool isCheck = qobject_cast<QAbstractButton *>(widget.data()) != nullptr;
            if ((isCheck && value.toBool() == checkedPass) || (!isCheck && checkedPass))
                setValue(widget, value);
        }
}
