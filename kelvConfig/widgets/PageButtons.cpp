#include "widgets/PageButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

QPushButton *pageButton(const QString &text, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout *refreshUpdateRow(const QString &objectNamePrefix, QWidget *page, const std::function<void()> &refresh,
                              const std::function<void()> &update) {
    QPushButton *refreshButton = pageButton(QStringLiteral("Refresh"), objectNamePrefix + QStringLiteral("Refresh"), page);
    QPushButton *updateButton = pageButton(QStringLiteral("Update"), objectNamePrefix + QStringLiteral("Update"), page);
    QObject::connect(refreshButton, &QPushButton::clicked, page, refresh);
    QObject::connect(updateButton, &QPushButton::clicked, page, update);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(refreshButton);
    row->addWidget(updateButton);
    return row;
}
