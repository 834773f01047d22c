#include "widgets/NamedButton.h"

#include "widgets/AccessibleNames.h"

#include <QHBoxLayout>
#include <QPushButton>

QPushButton *namedButton(const QString &text, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleNameOfLabel(text));
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

QHBoxLayout *refreshUpdateRow(const QString &objectNamePrefix, QWidget *page, const std::function<void()> &refresh,
                              const std::function<void()> &update) {
    QPushButton *refreshButton =
        namedButton(QStringLiteral("Refresh"), objectNamePrefix + QStringLiteral("Refresh"), page);
    QPushButton *updateButton =
        namedButton(QStringLiteral("Update"), objectNamePrefix + QStringLiteral("Update"), page);
    QObject::connect(refreshButton, &QPushButton::clicked, page, refresh);
    QObject::connect(updateButton, &QPushButton::clicked, page, update);
    return buttonRow({refreshButton, updateButton});
}
