#include "widgets/MapText.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>

#include <utility>

// Laid out as QGraphicsSimpleTextItem lays out its text: one line as wide
// as the text, as high as the line.
ShapedLine shapeLine(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return {line.glyphRuns(), QSizeF(line.naturalTextWidth(), line.height())};
}

MapText::MapText(const QString &text, const QFont &font, const ShapedLine &shaped, const QBrush &brush,
                 QGraphicsItem *parent)
    : QGraphicsItem(parent), text_(text), font_(font), shaped_(shaped), brush_(brush), pen_(brush, 0) {}

void MapText::setText(const QString &text, const ShapedLine &shaped) {
    if (text == text_)
        return;
    if (shaped.size != shaped_.size)
        prepareGeometryChange();
    text_ = text;
    shaped_ = shaped;
    update();
}

// Texts are most of what a whole drawing at a small zoom costs to paint.
// Pictures are painted at 1:1.
bool readableAt(const QPainter *painter, const QStyleOptionGraphicsItem *option, qreal height) {
    constexpr qreal LeastReadablePixels = 4;
    return option->levelOfDetailFromTransform(painter->worldTransform()) * height >= LeastReadablePixels;
}

void MapText::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) {
    if (!readableAt(painter, option, shaped_.size.height()))
        return;
    painter->setPen(pen_);
    if (painter->paintEngine()->type() != QPaintEngine::Raster) {
        // A picture such as an SVG keeps the text itself, which glyphs alone do not carry.
        QTextLayout layout(text_, font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        layout.draw(painter, QPointF(0, 0));
        return;
    }
    for (const QGlyphRun &run : std::as_const(shaped_.glyphs)) // shared with the shapes kept: not copied
        painter->drawGlyphRun(QPointF(0, 0), run);
}
