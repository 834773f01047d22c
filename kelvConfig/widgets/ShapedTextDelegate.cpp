#include "widgets/ShapedTextDelegate.h"

#include "widgets/TextShapes.h"

#include <QApplication>
#include <QPainter>
#include <QtMath>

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
