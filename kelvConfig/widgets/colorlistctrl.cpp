#include "widgets/colorlistctrl.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

constexpr int FixedColorFirst = CColorListCtrl::BLACK;

// Fixed entries of the colour table, from BLACK on.
constexpr std::array<QRgb, CColorListCtrl::MIDDLEGRAY - FixedColorFirst + 1> fixedColors{
    qRgb(0, 0, 0),       qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),   qRgb(255, 0, 0),
    qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255), qRgb(0, 0, 128),     qRgb(0, 128, 0),
    qRgb(0, 128, 128),   qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(128, 128, 128),
    qRgb(192, 192, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
};

constexpr QRgb unknownIndexColor = qRgb(0, 128, 0);

// GREEN ("Up") in two tones: pure green is unreadable on a light background
// (about 1.4:1 on white), a dark green on a dark one. Each tone reaches at
// least 4.5:1 on the backgrounds it is chosen for.
constexpr QRgb greenOnLight = qRgb(0, 120, 0);
constexpr QRgb greenOnDark = qRgb(0, 255, 0);

QColor greenReadableOn(const QColor &background) {
    return background.lightnessF() >= 0.5 ? QColor(greenOnLight) : QColor(greenOnDark);
}

} // namespace

// Rows of the list: texts plus a colour record per row.
class CColorListCtrl::Model : public QAbstractTableModel {
public:
    Model(int columnCount, QObject *parent) : QAbstractTableModel(parent), m_columnCount(columnCount) {}

    struct Row {
        QStringList texts;
        std::vector<int> textColors;
        std::vector<int> backgroundColors;
        qint64 userValue = 0;
    };

    int columns() const { return m_columnCount; }
    int rows() const { return static_cast<int>(m_rows.size()); }

    bool hasCell(int row, int column) const {
        return row >= 0 && row < rows() && column >= 0 && column < m_columnCount;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columnCount; }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || !hasCell(index.row(), index.column()))
            return {};
        const Row &row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole: return row.texts[index.column()];
        case TextColorIndexRole: return row.textColors[index.column()];
        case BackgroundColorIndexRole: return row.backgroundColors[index.column()];
        case UserValueRole: return row.userValue;
        default: return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override {
        if (!index.isValid() || !hasCell(index.row(), index.column()))
            return false;
        Row &row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: row.texts[index.column()] = value.toString(); break;
        case TextColorIndexRole: row.textColors[index.column()] = value.toInt(); break;
        case BackgroundColorIndexRole: row.backgroundColors[index.column()] = value.toInt(); break;
        case UserValueRole:
            row.userValue = value.toLongLong();
            // The user value belongs to the whole row.
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), m_columnCount - 1), {role});
            return true;
        default: return false;
        }
        emit dataChanged(index, index, {role});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
            return {};
        return m_headers[section];
    }

    void setHeaders(const QStringList &headers) {
        m_headers = headers;
        emit headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
    }

    int addRow(const QStringList &texts, int position) {
        if (position < 0 || position > rows())
            position = rows();
        const auto columnCount = static_cast<std::size_t>(m_columnCount);
        beginInsertRows({}, position, position);
        m_rows.insert(m_rows.begin() + position, Row{texts, std::vector<int>(columnCount, DEF_TEXT),
                                                     std::vector<int>(columnCount, DEF_BACKGROUND), 0});
        endInsertRows();
        return position;
    }

    bool removeRowAt(int row) {
        if (row < 0 || row >= rows())
            return false;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        return true;
    }

    void clear() {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

private:
    const int m_columnCount;
    QStringList m_headers;
    std::vector<Row> m_rows;
};

// Paints a cell in its own colours. Selection and focus keep the style's look:
// the style only uses these colours for cells that are not selected.
class CColorListCtrl::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool cellFrames = false;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!cellFrames || (option.state & QStyle::State_Selected))
            return;
        painter->save();
        painter->setPen(textColor(option.palette, index));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int background = index.data(BackgroundColorIndexRole).toInt();
        option->backgroundBrush = colorForIndex(background, option->palette);
        option->palette.setColor(QPalette::Text, textColor(option->palette, index));
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    // The text colour as seen on the cell's own background.
    static QColor textColor(const QPalette &palette, const QModelIndex &index) {
        QPalette cell = palette;
        cell.setColor(QPalette::Base, colorForIndex(index.data(BackgroundColorIndexRole).toInt(), palette));
        return colorForIndex(index.data(TextColorIndexRole).toInt(), cell);
    }
};

CColorListCtrl::CColorListCtrl(int columnCount, QWidget *parent)
    : QTreeView(parent), m_model(new Model(std::max(columnCount, 0), this)), m_delegate(new Delegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Widths come from the shares alone, also on a narrow list.
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setTextElideMode(Qt::ElideRight); // "Speed Du…" rather than a cut word
}

QColor CColorListCtrl::colorForIndex(int colorIndex, const QPalette &palette) {
    // The system entries map to the nearest palette roles; the dimmed
    // (inactive) text maps to the mid tone the style uses for lines.
    switch (colorIndex) {
    case DEF_BACKGROUND: return palette.color(QPalette::Base);
    case DEF_TEXT: return palette.color(QPalette::Text);
    case DEF_SELBACKGROUND: return palette.color(QPalette::Active, QPalette::Highlight);
    case DEF_SELTEXT: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case DEF_DESELBACKGROUND: return palette.color(QPalette::Inactive, QPalette::Highlight);
    case DEF_DESELTEXT: return palette.color(QPalette::Mid);
    default: break;
    }
    if (colorIndex < FixedColorFirst || colorIndex > MIDDLEGRAY)
        return QColor(unknownIndexColor);
    if (colorIndex == GREEN)
        return greenReadableOn(palette.color(QPalette::Base));
    return QColor(fixedColors[colorIndex - FixedColorFirst]);
}

int CColorListCtrl::columnCount() const { return m_model->columns(); }

int CColorListCtrl::setupColumns(const QStringList &headers, const QList<int> &widthPercents) {
    if (headers.isEmpty() || widthPercents.isEmpty())
        return SetupListMissing;
    if (headers.size() != columnCount())
        return SetupHeaderCountMismatch;
    if (widthPercents.size() != headers.size())
        return SetupWidthCountMismatch;
    const bool anyNegative = std::any_of(widthPercents.begin(), widthPercents.end(), [](int p) { return p < 0; });
    if (anyNegative || std::accumulate(widthPercents.begin(), widthPercents.end(), 0) != 100)
        return SetupPercentNot100;

    m_model->setHeaders(headers);
    m_widthPercents = widthPercents;
    applyColumnWidths();
    return SetupDone;
}

void CColorListCtrl::applyColumnWidths() {
    const int usableWidth = width() - ColumnWidthMargin;
    for (int column = 0; column < m_widthPercents.size(); ++column)
        setColumnWidth(column, m_widthPercents[column] * usableWidth / 100);
}

int CColorListCtrl::insertRow(const QStringList &texts, int position) {
    if (texts.size() != columnCount())
        return -1;
    return m_model->addRow(texts, position);
}

void CColorListCtrl::deleteAllRows() { m_model->clear(); }

bool CColorListCtrl::deleteRow(int row) { return m_model->removeRowAt(row); }

int CColorListCtrl::rowCount() const { return m_model->rows(); }

int CColorListCtrl::setCellColor(int role, int colorIndex, int row, int column) {
    if (!m_model->hasCell(row, column))
        return 0;
    m_model->setData(m_model->index(row, column), colorIndex, role);
    return 1;
}

int CColorListCtrl::cellColor(int role, int row, int column) const {
    if (!m_model->hasCell(row, column))
        return -1;
    return m_model->index(row, column).data(role).toInt();
}

int CColorListCtrl::setCellTextColor(int colorIndex, int row, int column) {
    return setCellColor(TextColorIndexRole, colorIndex, row, column);
}

int CColorListCtrl::setCellBackgroundColor(int colorIndex, int row, int column) {
    return setCellColor(BackgroundColorIndexRole, colorIndex, row, column);
}

int CColorListCtrl::cellTextColor(int row, int column) const { return cellColor(TextColorIndexRole, row, column); }

int CColorListCtrl::cellBackgroundColor(int row, int column) const {
    return cellColor(BackgroundColorIndexRole, row, column);
}

QString CColorListCtrl::cellText(int row, int column) const { return m_model->index(row, column).data().toString(); }

bool CColorListCtrl::setCellText(int row, int column, const QString &text) {
    return m_model->setData(m_model->index(row, column), text, Qt::DisplayRole);
}

qint64 CColorListCtrl::rowUserValue(int row) const { return m_model->index(row, 0).data(UserValueRole).toLongLong(); }

bool CColorListCtrl::setRowUserValue(int row, qint64 value) {
    return m_model->setData(m_model->index(row, 0), value, UserValueRole);
}

void CColorListCtrl::setGridLines(bool on) {
    m_gridLines = on;
    viewport()->update();
}

bool CColorListCtrl::gridLines() const { return m_gridLines; }

void CColorListCtrl::setCellFrames(bool on) {
    m_delegate->cellFrames = on;
    viewport()->update();
}

bool CColorListCtrl::cellFrames() const { return m_delegate->cellFrames; }

void CColorListCtrl::paintEvent(QPaintEvent *event) {
    QTreeView::paintEvent(event);
    if (!m_gridLines)
        return;

    // A dotted line one pixel left of every column's right edge, down to the
    // bottom of the list, also below the last row.
    QPainter painter(viewport());
    painter.setPen(QPen(colorForIndex(DEF_DESELTEXT, palette()), 1, Qt::DotLine));
    const int bottom = viewport()->height();
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (header()->isSectionHidden(column))
            continue;
        const int edge = header()->sectionViewportPosition(column) + header()->sectionSize(column);
        if (edge >= viewport()->width())
            break;
        painter.drawLine(edge - 1, 0, edge - 1, bottom);
    }
}

void CColorListCtrl::resizeEvent(QResizeEvent *event) {
    QTreeView::resizeEvent(event);
    if (!m_widthPercents.isEmpty())
        applyColumnWidths();
}
