// Finds a page's widgets by object name and clicks them as a user would.
#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

// The child named `name`; a test failure (and null) when there is none.
template <typename Widget>
Widget *namedChild(QWidget *parent, const QString &name) {
    Widget *widget = parent->findChild<Widget *>(name);
    EXPECT_NE(widget, nullptr) << "no widget named " << name.toStdString();
    return widget;
}

// Clicks near the left edge: a radio button or check box answers only on its
// indicator and text, not on the empty rest of its row.
inline void clickNamed(QWidget *parent, const QString &name) {
    if (QAbstractButton *button = namedChild<QAbstractButton>(parent, name))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}
