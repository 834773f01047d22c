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
    QHash<QString, QStaticText> &ofFont = shapes[font];
    auto known = ofFont.constFind(text);
    if (known != ofFont.constEnd())
        return *known;
    if (kept >= MostKept) {
        shapes.clear();
        kept = 0;
        return textShape(text, font);
    }
    QStaticText shape = plainShape(text);
    shape.prepare(QTransform(), font);
    ++kept;
    return *ofFont.insert(text, shape);
}

const QStaticText &KeptTextShape::of(const QString &text) {
    if (!made_ || text != shape_.text()) {
        shape_ = plainShape(text);
        made_ = true;
    }
    return shape_;
}
