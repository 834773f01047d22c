// The delegate of a report list whose cells are single lines of plain text:
// a cell's text is drawn from its kept shape (TextShapes.h) instead of being
// shaped again at every paint, which is most of what painting a list costs.
// A cell it cannot draw the same way (an icon, a check box, a text too wide
// for its column and so elided, the focus frame, an editor open, more than
// one line) is painted by QStyledItemDelegate as before.
//
// Its size hint of such a cell comes from the kept shape too: a list of rows
// of different heights asks every cell of every new row for its size, and
// the style measures a text by shaping it again.
#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class ShapedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether the cell is drawn from its kept shape (for tests).
    bool drawsShaped(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    bool drawsShaped(const QStyleOptionViewItem &cell) const;
    // What the style adds to a text's shape for a cell of this font and
    // these features, measured once on a text of the same kind.
    QSize styleMargins(const QStyleOptionViewItem &cell) const;

    struct MarginsKey {
        QFont font;
        int features;
        const QStyle *style;
        bool operator==(const MarginsKey &other) const = default;
    };
    friend size_t qHash(const MarginsKey &key, size_t seed) {
        return qHashMulti(seed, key.font, key.features, key.style);
    }
    mutable QHash<MarginsKey, QSize> margins_;
};
