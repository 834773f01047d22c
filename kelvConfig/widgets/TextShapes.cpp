#include "widgets/TextShapes.h"

#include <QHash>
#include <QTransform>

namespace {

QStaticText plainShape(const QString &text) {
    QStaticText shape(text);
    shape.setTextFormat(Qt::PlainText);
    shape.setPerformanceHint(QStaticText::AggressiveCaching);
    return shape;
}

} // namespace

QStaticText textShape(const QString &text, const QFont &font) {
    // A large map's texts and a list's visible cells, a few times over;
    // beyond that all are shaped again.
    constexpr int MostKept = 8192;
    static QHash<QFont, QHash<QString, QStaticText>> shapes;
    static int kept = 0;
    // Most calls in a row ask in the same font, and hashing a font costs
    // more than comparing it with the last one.
    static QFont lastFont;
    static QHash<QString, QStaticText> *lastOfFont = nullptr;
    if (!lastOfFont || font != lastFont) {
        lastOfFont = &shapes[font];
        lastFont = font;
    }
    QHash<QString, QStaticText> &ofFont = *lastOfFont;
    auto known = ofFont.constFind(text);
    if (known != ofFont.constEnd())
        return *known;
    if (kept >= MostKept) {
        shapes.clear();
        lastOfFont = nullptr;
        kept = 0;
        return textShape(text, font);
    }
    QStaticText shape = plainShape(text);
    shape.prepare(QTransform(), font);
    ++kept;
    return *ofFont.insert(text, shape);
}
