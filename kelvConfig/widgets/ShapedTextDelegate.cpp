#include "widgets/ShapedTextDelegate.h"

#include "widgets/TextShapes.h"

#include <QApplication>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

QStyle *styleOf(const QStyleOptionViewItem &cell) { return cell.widget ? cell.widget->style() : QApplication::style(); }

// Where QCommonStyle draws the text of a cell without icon or check box:
// the cell less the focus frame's margin on either side.
QRect textArea(const QStyleOptionViewItem &cell) {
    const int margin = styleOf(cell)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    return cell.rect.adjusted(margin, 0, -margin, 0);
}

// The text's colour as QCommonStyle picks it.
QColor textColour(const QStyleOptionViewItem &cell) {
    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    return cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

QSize shapeSize(const QStaticText &shape) { return QSize(qCeil(shape.size().width()), qCeil(shape.size().height())); }

// A single line of plain text alone in its cell.
bool isPlainLine(const QStyleOptionViewItem &cell) {
    constexpr auto Plain = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate;
    return cell.features & QStyleOptionViewItem::HasDisplay && !(cell.features & ~Plain) &&
           !cell.text.contains(QChar::LineSeparator) && !cell.text.contains(QLatin1Char('\n'));
}

// ASCII is drawn in the cell's own font: its line is as high as any other
// text's in that font. Other characters may come from a fallback font of
// another height.
bool isAscii(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

bool ShapedTextDelegate::drawsShaped(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    return drawsShaped(cell);
}

bool ShapedTextDelegate::drawsShaped(const QStyleOptionViewItem &cell) const {
    constexpr auto Drawn = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate;
    if (cell.features & ~Drawn || cell.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        return false;
    if (cell.text.contains(QChar::LineSeparator) || cell.text.contains(QLatin1Char('\n')))
        return false;
    return shapeSize(textShape(cell.text, cell.font)).width() <= textArea(cell).width();
}

void ShapedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (!drawsShaped(cell)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    styleOf(cell)->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);
    if (cell.text.isEmpty())
        return;
    const QStaticText shape = textShape(cell.text, cell.font);
    const QRect at = QStyle::alignedRect(cell.direction, cell.displayAlignment, shapeSize(shape), textArea(cell));
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(textColour(cell));
    painter->drawStaticText(at.topLeft(), shape);
    painter->restore();
}

QSize ShapedTextDelegate::styleMargins(const QStyleOptionViewItem &cell) const {
    const MarginsKey key{cell.font, int(cell.features), styleOf(cell)};
    auto known = margins_.constFind(key);
    if (known == margins_.constEnd()) {
        QStyleOptionViewItem probe(cell);
        probe.text = QStringLiteral("0");
        const QSize styled = styleOf(cell)->sizeFromContents(QStyle::CT_ItemViewItem, &probe, QSize(), cell.widget);
        known = margins_.insert(key, styled - shapeSize(textShape(probe.text, cell.font)));
    }
    return *known;
}

QSize ShapedTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    if (index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    if (!isPlainLine(cell) || cell.text.isEmpty() || !isAscii(cell.text))
        return QStyledItemDelegate::sizeHint(option, index);
    return shapeSize(textShape(cell.text, cell.font)) + styleMargins(cell);
}
