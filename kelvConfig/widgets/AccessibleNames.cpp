#include "widgets/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace {
bool isInput(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget);
}
} // namespace

QString accessibleNameOfLabel(const QString &labelText) {
    QString name = labelText;
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    name = name.trimmed();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QString choiceAccessibleName(const QString &settingLabel, const QString &choiceText) {
    return accessibleNameOfLabel(settingLabel) + QStringLiteral(": ") + accessibleNameOfLabel(choiceText);
}

void nameInputByLabel(QWidget *input, QLabel *label) {
    input->setAccessibleName(accessibleNameOfLabel(label->text()));
    if (!label->buddy())
        label->setBuddy(input);
}

void nameInputsByTheirLabels(QWidget *root) {
    for (QLabel *label : root->findChildren<QLabel *>())
        if (QWidget *buddy = label->buddy(); buddy && isInput(buddy) && buddy->accessibleName().isEmpty())
            nameInputByLabel(buddy, label);
    for (QLayout *layout : root->findChildren<QLayout *>()) {
        for (int i = 0; i + 1 < layout->count(); ++i) {
            auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget());
            QWidget *input = layout->itemAt(i + 1)->widget();
            if (label && !label->text().trimmed().isEmpty() && input && isInput(input) &&
                input->accessibleName().isEmpty())
                nameInputByLabel(input, label);
        }
    }
}
