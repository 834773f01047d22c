// Texts shaped once and drawn many times. Painting a plain text through
// QTextLayout (what QGraphicsSimpleTextItem and the item views do) shapes it
// again at every paint, and shaping is most of what painting a full list or
// a whole map costs. A shape is kept per text and font and shared by every
// place that draws it; it is shaped again only when the scale it is drawn
// at changes, not when it moves. For the UI thread only.
#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

// The shape of a single-line plain text (never markup) in `font`, laid out
// at 1:1 so that its size is known.
QStaticText textShape(const QString &text, const QFont &font);
