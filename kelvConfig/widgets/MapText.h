// A one-line text of a drawing (a name or MAC on the topology map) shaped
// once, when it is set: QGraphicsSimpleTextItem shapes its text when it is
// set and again at every paint at a scale other than 1:1, and a map of a
// hundred switches has hundreds of texts. It is painted from that one
// shaping at any scale, as QGraphicsSimpleTextItem paints its text, and not
// at all where it is too small to be read.
#pragma once

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QGraphicsItem>
#include <QList>
#include <QPen>
#include <QString>

class QPainter;
class QStyleOptionGraphicsItem;

// A text laid out in one font: its glyphs and its size.
struct ShapedLine {
    QList<QGlyphRun> glyphs;
    QSizeF size;
};
ShapedLine shapeLine(const QString &text, const QFont &font);

// Whether a text `height` high shows at least a few pixels high where the
// painter paints: a smaller one could not be read and is not painted.
bool readableAt(const QPainter *painter, const QStyleOptionGraphicsItem *option, qreal height);

class MapText : public QGraphicsItem {
public:
    enum { Type = UserType + 1 };
    // `shaped` is `text` laid out in `font` (shapeLine()).
    MapText(const QString &text, const QFont &font, const ShapedLine &shaped, const QBrush &brush,
            QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    const QString &text() const { return text_; }
    const QFont &font() const { return font_; }
    const QBrush &brush() const { return brush_; }
    // Another text, laid out in the same font; the same one changes nothing.
    void setText(const QString &text, const ShapedLine &shaped);

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), shaped_.size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString text_;
    QFont font_;
    ShapedLine shaped_;
    QBrush brush_;
    QPen pen_; // the brush's, made once for every paint
};
