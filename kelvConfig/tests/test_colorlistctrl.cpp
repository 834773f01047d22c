// The colour list (palette, columns, rows, cell colours, painting) and the
// Enter-reporting edit that the script console uses for its command line.
#include "widgets/EnterEdit.h"
#include "widgets/colorlistctrl.h"

#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QStringList portStatusHeaders{"Port",         "Linked",       "Port Type",    "Speed Duplex",
                                    "Flow Control", "Tx Bandwidth", "Rx Bandwidth", "Trunk Setting"};
const QList<int> portStatusShares{6, 8, 15, 14, 14, 14, 14, 15};

QStringList rowTexts(const QString &first, int columns) {
    QStringList texts{first};
    while (texts.size() < columns)
        texts << QStringLiteral("x");
    return texts;
}

QStringList columnTexts(const CColorListCtrl &list, int column) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts << list.cellText(row, column);
    return texts;
}

TEST(ColorListPalette, FixedSystemAndUnknownIndices) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(10, 11, 12));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(13, 14, 15));
    palette.setColor(QPalette::Mid, QColor(16, 17, 18));

    const struct {
        int index;
        QColor expected;
    } cases[] = {
        {CColorListCtrl::DEF_BACKGROUND, QColor(1, 2, 3)},
        {CColorListCtrl::DEF_TEXT, QColor(4, 5, 6)},
        {CColorListCtrl::DEF_SELBACKGROUND, QColor(7, 8, 9)},
        {CColorListCtrl::DEF_SELTEXT, QColor(10, 11, 12)},
        {CColorListCtrl::DEF_DESELBACKGROUND, QColor(13, 14, 15)},
        {CColorListCtrl::DEF_DESELTEXT, QColor(16, 17, 18)},
        {CColorListCtrl::BLACK, QColor(0, 0, 0)},
        {CColorListCtrl::GREEN, QColor(0, 255, 0)},
        {CColorListCtrl::RED, QColor(255, 0, 0)},
        {CColorListCtrl::DARKGREEN, QColor(0, 128, 0)},
        {CColorListCtrl::PURPUR, QColor(128, 0, 128)},
        {CColorListCtrl::LIGHTBLUE, QColor(166, 202, 240)},
        {CColorListCtrl::DARKWHITE, QColor(255, 251, 240)},
        {CColorListCtrl::MIDDLEGRAY, QColor(160, 160, 164)},
        {25, QColor(0, 128, 0)},
        {-1, QColor(0, 128, 0)},
        {1000, QColor(0, 128, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CColorListCtrl::colorForIndex(c.index, palette).name().toStdString(),
                  c.expected.name().toStdString());
    }
}

TEST(ColorListColumns, SetupResultsAndRefusalsChangeNothing) {
    const struct {
        const char *what;
        QStringList headers;
        QList<int> shares;
        int expected;
    } refusals[] = {
        {"no headers", {}, portStatusShares, CColorListCtrl::SetupListMissing},
        {"no widths", portStatusHeaders, {}, CColorListCtrl::SetupListMissing},
        {"one header short", portStatusHeaders.mid(1), portStatusShares.mid(1),
         CColorListCtrl::SetupHeaderCountMismatch},
        {"one width short", portStatusHeaders, {6, 8, 15, 14, 14, 14, 29}, CColorListCtrl::SetupWidthCountMismatch},
        {"sum 99", portStatusHeaders, {6, 8, 15, 14, 14, 14, 14, 14}, CColorListCtrl::SetupPercentNot100},
        {"sum 101", portStatusHeaders, {6, 8, 15, 14, 14, 14, 14, 16}, CColorListCtrl::SetupPercentNot100},
        {"negative share", portStatusHeaders, {-10, 18, 15, 14, 14, 14, 14, 21}, CColorListCtrl::SetupPercentNot100},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        CColorListCtrl list(8);
        list.resize(520, 300);
        const int widthBefore = list.columnWidth(0);
        EXPECT_EQ(list.setupColumns(c.headers, c.shares), c.expected);
        EXPECT_TRUE(list.model()->headerData(0, Qt::Horizontal).toString().isEmpty());
        EXPECT_EQ(list.columnWidth(0), widthBefore);
    }
}

TEST(ColorListColumns, WidthsArePercentOfWidthLessMarginAndFollowResize) {
    CColorListCtrl list(8);
    list.resize(520, 300); // 500 pixels to share
    ASSERT_EQ(list.setupColumns(portStatusHeaders, portStatusShares), CColorListCtrl::SetupDone);

    std::vector<int> widths;
    for (int column = 0; column < 8; ++column)
        widths.push_back(list.columnWidth(column));
    EXPECT_EQ(widths, (std::vector<int>{30, 40, 75, 70, 70, 70, 70, 75}));
    EXPECT_EQ(list.model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Trunk Setting"));

    list.show(); // a hidden widget sees its resize only when shown
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.resize(323, 300); // 303 pixels: each share rounds down on its own
    widths.clear();
    for (int column = 0; column < 8; ++column)
        widths.push_back(list.columnWidth(column));
    EXPECT_EQ(widths, (std::vector<int>{18, 24, 45, 42, 42, 42, 42, 45}));
}

class ColorListRows : public ::testing::Test {
protected:
    CColorListCtrl list{7};
};

TEST_F(ColorListRows, InsertAtPositionAndBeyondTheEnd) {
    EXPECT_EQ(list.insertRow(rowTexts("b", 7), 0), 0);
    EXPECT_EQ(list.insertRow(rowTexts("a", 7), 0), 0);
    EXPECT_EQ(list.insertRow(rowTexts("d", 7), 99), 2);
    EXPECT_EQ(list.insertRow(rowTexts("c", 7), 2), 2);
    EXPECT_EQ(list.insertRow(rowTexts("e", 7), -1), 4);
    EXPECT_EQ(columnTexts(list, 0), (QStringList{"a", "b", "c", "d", "e"}));
}

TEST_F(ColorListRows, WrongTextCountIsRefused) {
    EXPECT_EQ(list.insertRow(rowTexts("short", 6), 0), -1);
    EXPECT_EQ(list.insertRow(rowTexts("long", 8), 0), -1);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(ColorListRows, NewRowsGetDefaultColoursWhereverInserted) {
    list.insertRow(rowTexts("a", 7), 0);
    list.setCellTextColor(CColorListCtrl::RED, 0, 3);
    list.setCellBackgroundColor(CColorListCtrl::BLUE, 0, 3);
    list.setRowUserValue(0, 42);
    // Inserting in front must not hand row 0's colour record to the new row.
    list.insertRow(rowTexts("b", 7), 0);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(list.cellTextColor(0, column), CColorListCtrl::DEF_TEXT);
        EXPECT_EQ(list.cellBackgroundColor(0, column), CColorListCtrl::DEF_BACKGROUND);
    }
    EXPECT_EQ(list.rowUserValue(0), 0);
    EXPECT_EQ(list.cellTextColor(1, 3), CColorListCtrl::RED);
    EXPECT_EQ(list.cellBackgroundColor(1, 3), CColorListCtrl::BLUE);
    EXPECT_EQ(list.rowUserValue(1), 42);
}

TEST_F(ColorListRows, CellColourOutsideTheListChangesNothing) {
    list.insertRow(rowTexts("a", 7), 0);
    list.insertRow(rowTexts("b", 7), 1);
    const struct {
        int row;
        int column;
    } outside[] = {{0, 7}, {0, 8}, {0, -1}, {2, 0}, {-1, 0}};
    for (const auto &cell : outside) {
        SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column));
        EXPECT_EQ(list.setCellTextColor(CColorListCtrl::GREEN, cell.row, cell.column), 0);
        EXPECT_EQ(list.setCellBackgroundColor(CColorListCtrl::GREEN, cell.row, cell.column), 0);
        EXPECT_EQ(list.cellTextColor(cell.row, cell.column), -1);
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(list.cellTextColor(row, column), CColorListCtrl::DEF_TEXT);
    }
    EXPECT_EQ(list.setCellTextColor(CColorListCtrl::GREEN, 1, 6), 1);
    EXPECT_EQ(list.cellTextColor(1, 6), CColorListCtrl::GREEN);
}

TEST_F(ColorListRows, DeleteAllRowsDropsTheirColours) {
    list.insertRow(rowTexts("a", 7), 0);
    list.setCellTextColor(CColorListCtrl::RED, 0, 1);
    list.deleteAllRows();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.setCellTextColor(CColorListCtrl::RED, 0, 1), 0);
    list.insertRow(rowTexts("b", 7), 0);
    EXPECT_EQ(list.cellTextColor(0, 1), CColorListCtrl::DEF_TEXT);
}

TEST_F(ColorListRows, DeleteRowTakesItsColoursAlong) {
    for (const char *text : {"a", "b", "c"})
        list.insertRow(rowTexts(text, 7), list.rowCount());
    list.setCellTextColor(CColorListCtrl::RED, 1, 2);
    list.setCellTextColor(CColorListCtrl::BLUE, 2, 2);
    EXPECT_TRUE(list.deleteRow(1));
    EXPECT_EQ(columnTexts(list, 0), (QStringList{"a", "c"}));
    EXPECT_EQ(list.cellTextColor(1, 2), CColorListCtrl::BLUE);
    for (int row : {2, -1})
        EXPECT_FALSE(list.deleteRow(row)) << row;
    EXPECT_EQ(list.rowCount(), 2);
}

// Paints a shown list into an image so tests can look at its pixels.
class ColorListPainting : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(420, 200); // 400 pixels: columns of 100
        ASSERT_EQ(list.setupColumns({"A", "B", "C", "D"}, {25, 25, 25, 25}), CColorListCtrl::SetupDone);
        list.insertRow({"", "", "", ""}, 0);
        list.insertRow({"", "", "", ""}, 1);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QImage paint() { return list.viewport()->grab().toImage(); }

    QRgb cellCentre(const QImage &image, int row, int column) {
        return image.pixel(list.visualRect(list.model()->index(row, column)).center());
    }

    CColorListCtrl list{4};
};

TEST_F(ColorListPainting, CellsTakeTheirBackgroundAndUnknownIndicesPaintDarkGreen) {
    // Row 0 is the current row and carries the style's focus look.
    list.setCellBackgroundColor(CColorListCtrl::RED, 1, 1);
    list.setCellBackgroundColor(77, 1, 2);
    const QImage image = paint();
    EXPECT_EQ(cellCentre(image, 1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(cellCentre(image, 1, 2), qRgb(0, 128, 0));
    EXPECT_EQ(cellCentre(image, 1, 0), list.palette().color(QPalette::Base).rgb());
}

TEST_F(ColorListPainting, SelectedRowsTakeTheSelectionLookOverCellColours) {
    list.setCellBackgroundColor(CColorListCtrl::RED, 1, 1);
    list.selectionModel()->select(list.model()->index(1, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRgb painted = cellCentre(paint(), 1, 1);
    EXPECT_NE(painted, qRgb(255, 0, 0));
    EXPECT_TRUE(painted == list.palette().color(QPalette::Active, QPalette::Highlight).rgb() ||
                painted == list.palette().color(QPalette::Inactive, QPalette::Highlight).rgb())
        << QColor(painted).name().toStdString();
}

TEST_F(ColorListPainting, DottedGridLinesLeftOfEveryColumnEdge) {
    const QRgb lineColor = CColorListCtrl::colorForIndex(CColorListCtrl::DEF_DESELTEXT, list.palette()).rgb();
    auto linePixels = [&](const QImage &image, int x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += image.pixel(x, y) == lineColor;
        return count;
    };

    QImage image = paint();
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        const int x = list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 1;
        const int dots = linePixels(image, x);
        EXPECT_GT(dots, image.height() / 4); // runs down past the rows
        EXPECT_LT(dots, image.height());     // dotted, not solid
        EXPECT_EQ(linePixels(image, x - 3), 0);
    }

    list.setGridLines(false);
    image = paint();
    EXPECT_EQ(linePixels(image, list.header()->sectionSize(0) - 1), 0);
}

// A dialog with a default button around the command line edit.
class EnterEditInDialog : public ::testing::Test {
protected:
    void SetUp() override {
        auto *layout = new QVBoxLayout(&dialog);
        edit = new CEnterEdit(&dialog);
        layout->addWidget(edit);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        edit->setFocus();
    }

    QDialog dialog;
    CEnterEdit *edit = nullptr;
};

TEST_F(EnterEditInDialog, EnterReportsOnceAndKeepsTheText) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        QSignalSpy completed(edit, &CEnterEdit::editComplete);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("read 0x0006"));
        QTest::keyClick(edit, key);
        ASSERT_EQ(completed.count(), 1);
        EXPECT_EQ(completed.first().first().value<CEnterEdit *>(), edit);
        EXPECT_EQ(edit->text(), QStringLiteral("read 0x0006"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected); // the default button was not pressed
    }
}

TEST_F(EnterEditInDialog, EscapeAndTabStayInTheEdit) {
    QTest::keyClicks(edit, QStringLiteral("w 6"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("w 6"));
}

} // namespace
