// A report list whose every cell has its own text and background colour,
// picked from a fixed table of colour indices. The port pages use it to
// colour link states, disabled ports and trunk membership.
//
// Rows live in an item model; a delegate paints each cell in its colours,
// resolving the system entries of the table against the view's palette at
// paint time. Selected rows and the focus row take the style's own look.
#pragma once

#include "core/base/ListColors.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTreeView>

class QPalette;

class CColorListCtrl : public QTreeView {
    Q_OBJECT

public:
    // Colour indices (core/ListColors.h), also as CColorListCtrl::GREEN etc.
    using ColorIndex = ListColor::Index;
    using enum ListColor::Index;

    // Results of setupColumns.
    enum SetupResult {
        SetupDone = 0,
        SetupListMissing = 1,
        SetupHeaderCountMismatch = 2,
        SetupWidthCountMismatch = 3,
        SetupPercentNot100 = 4,
    };

    // Item roles of the model: a cell's colour indices and a row's user value.
    enum Role {
        TextColorIndexRole = Qt::UserRole + 1,
        BackgroundColorIndexRole,
        UserValueRole,
    };

    // Width left over for the columns: the list's width minus this margin.
    static constexpr int ColumnWidthMargin = 20;

    explicit CColorListCtrl(int columnCount, QWidget *parent = nullptr);

    // GREEN takes the tone that reads on the palette's Base (the cell's
    // background when a cell is painted).
    static QColor colorForIndex(int colorIndex, const QPalette &palette);

    int columnCount() const;

    // Sets the header texts and the column widths as percentages of the
    // usable width; the widths follow the list when it is resized. An empty
    // list counts as missing; a negative share or a sum other than 100 is
    // refused. On any refusal nothing changes.
    int setupColumns(const QStringList &headers, const QList<int> &widthPercents);

    // Inserts a row with one text per column, with default colours and user
    // value 0. A position past the end, or a negative one, appends. Returns
    // the new row's index, or -1 when the text count is not the column count.
    int insertRow(const QStringList &texts, int position);
    void deleteAllRows();
    // Removes one row with its colours; false when there is no such row.
    bool deleteRow(int row);
    int rowCount() const;

    // Returns 1 when done, 0 when the row or column does not exist.
    int setCellTextColor(int colorIndex, int row, int column);
    int setCellBackgroundColor(int colorIndex, int row, int column);
    // Colour index of a cell, or -1 when the cell does not exist.
    int cellTextColor(int row, int column) const;
    int cellBackgroundColor(int row, int column) const;

    QString cellText(int row, int column) const;
    bool setCellText(int row, int column, const QString &text);

    // A value the owner may keep with a row; 0 for a row that does not exist.
    qint64 rowUserValue(int row) const;
    bool setRowUserValue(int row, qint64 value);

    // Dotted vertical lines between columns (on by default).
    void setGridLines(bool on);
    bool gridLines() const;
    // A frame around every cell of a row that is not selected (off by default).
    void setCellFrames(bool on);
    bool cellFrames() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();
    int setCellColor(int role, int colorIndex, int row, int column);
    int cellColor(int role, int row, int column) const;

    class Model;
    class Delegate;
    Model *m_model;
    Delegate *m_delegate;
    QList<int> m_widthPercents;
    bool m_gridLines = true;
};
