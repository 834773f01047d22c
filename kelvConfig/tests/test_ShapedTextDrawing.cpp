// Texts drawn from kept shapes look as the toolkit's own drawing does: a
// report list's cells through ShapedTextDelegate are painted pixel for pixel
// as QStyledItemDelegate paints them (plain, bold, greyed, selected, text
// that looks like markup), the cells it cannot draw the same way are left
// to QStyledItemDelegate, and every cell is as large as QStyledItemDelegate
// makes it; a shape is laid out in its own font, never as markup.
#include "widgets/ShapedTextDelegate.h"
#include "widgets/TextShapes.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QStyle>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CellCase {
    const char *name;
    QString text;
    bool bold = false;
    bool greyed = false;
    bool selected = false;
    bool icon = false;
    bool drawnShaped = true; // else left to QStyledItemDelegate
};

// One row with the case's cell first, in a list of the Overview's kind.
std::unique_ptr<QTreeWidget> listWith(const CellCase &cell, QAbstractItemDelegate *delegate) {
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->resizeSection(0, 110);
    list->resize(300, 120);
    if (delegate)
        list->setItemDelegate(delegate);
    auto *item = new QTreeWidgetItem(list.get(), {cell.text, QStringLiteral("0x1234")});
    if (cell.bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    if (cell.greyed)
        item->setForeground(0, list->palette().brush(QPalette::Disabled, QPalette::Text));
    if (cell.icon)
        item->setIcon(0, list->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setSelected(cell.selected);
    return list;
}

QImage painted(QTreeWidget &list) { return list.viewport()->grab().toImage(); }

class ShapedCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(ShapedCells, AreDrawnAsTheStyledDelegateDrawsThem) {
    const CellCase &cell = GetParam();
    ShapedTextDelegate shaped;
    const auto fast = listWith(cell, &shaped);
    const auto styled = listWith(cell, nullptr);

    QStyleOptionViewItem option;
    option.initFrom(fast->viewport());
    option.rect = fast->visualItemRect(fast->topLevelItem(0));
    option.rect.setWidth(fast->header()->sectionSize(0));
    option.widget = fast.get();
    EXPECT_EQ(shaped.drawsShaped(option, fast->model()->index(0, 0)), cell.drawnShaped);
    EXPECT_TRUE(shaped.drawsShaped(option, fast->model()->index(0, 1)));
    EXPECT_EQ(painted(*fast), painted(*styled));
    for (int column = 0; column < 2; ++column) {
        const QModelIndex index = fast->model()->index(0, column);
        EXPECT_EQ(shaped.sizeHint(option, index), QStyledItemDelegate().sizeHint(option, index)) << column;
    }
    EXPECT_EQ(fast->visualItemRect(fast->topLevelItem(0)), styled->visualItemRect(styled->topLevelItem(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ShapedCells,
    ::testing::Values(CellCase{"Plain", QStringLiteral("Switch 12")},
                      CellCase{"Bold", QStringLiteral("Switch 12"), true},
                      CellCase{"Greyed", QStringLiteral("Switch 12"), false, true},
                      CellCase{"Selected", QStringLiteral("Switch 12"), false, false, true},
                      CellCase{"LooksLikeMarkup", QStringLiteral("<b>a</b>")}, CellCase{"Empty", QString()},
                      CellCase{"TooWideSoElided", QStringLiteral("02:00:00:00:10:01 ( core switch )"), false, false,
                               false, false, false},
                      CellCase{"WithIcon", QStringLiteral("Switch 12"), false, false, false, true, false},
                      CellCase{"Mac", QStringLiteral("02:5C:00:00:00:7F"), false, false, false, false, false},
                      CellCase{"BoldMac", QStringLiteral("02:5C:00:00:00:7F"), true, false, false, false, false},
                      CellCase{"LastSeen", QStringLiteral("12 s ago")},
                      CellCase{"NotAscii", QStringLiteral("Schalter S\u00fcd")}),
    [](const ::testing::TestParamInfo<CellCase> &info) { return std::string(info.param.name); });

TEST(TextShape, IsLaidOutInItsFontAsPlainText) {
    QFont plain = QApplication::font(), bold = plain;
    bold.setBold(true);
    for (const QString &text : {QStringLiteral("Switch 12"), QStringLiteral("<b>a</b>&amp;")})
        for (const QFont &font : {plain, bold}) {
            const QStaticText shape = textShape(text, font);
            EXPECT_EQ(shape.text(), text);
            EXPECT_EQ(shape.textFormat(), Qt::PlainText);
            EXPECT_NEAR(shape.size().width(), QFontMetricsF(font).horizontalAdvance(text), 1);
        }
}

} // namespace
