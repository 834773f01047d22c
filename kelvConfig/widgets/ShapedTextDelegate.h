// The delegate of a report list whose cells are single lines of plain text:
// a cell's text is drawn from its kept shape (TextShapes.h) instead of being
// shaped again at every paint, which is most of what painting a list costs.
// A cell it cannot draw the same way (an icon, a check box, a text too wide
// for its column and so elided, the focus frame, an editor open, more than
// one line) is painted by QStyledItemDelegate as before.
#pragma once

#include <QStyledItemDelegate>

class ShapedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether the cell is drawn from its kept shape (for tests).
    bool drawsShaped(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    bool drawsShaped(const QStyleOptionViewItem &cell) const;
};
