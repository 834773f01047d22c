#include "dialogs/SwitchDB.h"

#include "dialogs/EditDB.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"
#include "widgets/NamedButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column { NameColumn = 0, MacColumn, KeyColumn };
} // namespace

CSwitchDB::CSwitchDB(QWidget *parent) : QDialog(parent), list_(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Switch database"));
    list_->setObjectName(QStringLiteral("switchDbList"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("MAC Address"), QStringLiteral("Authentication Key")});
    const int widths[] = {100, 160, 180};
    for (int column = 0; column < 3; ++column)
        list_->header()->resizeSection(column, widths[column]);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    auto *add = namedButton(QStringLiteral("&Add"), QStringLiteral("switchDbAdd"), this);
    auto *edit = namedButton(QStringLiteral("&Edit"), QStringLiteral("switchDbEdit"), this);
    auto *remove = namedButton(QStringLiteral("&Delete"), QStringLiteral("switchDbDelete"), this);
    auto *exit = namedButton(QStringLiteral("E&xit"), QStringLiteral("switchDbExit"), this);
    connect(add, &QPushButton::clicked, this, &CSwitchDB::OnAdd);
    connect(edit, &QPushButton::clicked, this, &CSwitchDB::OnEdit);
    connect(remove, &QPushButton::clicked, this, &CSwitchDB::OnDelete);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {add, edit, remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(divider);
    buttons->addWidget(exit);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(560, 300);

    for (const SwitchList::Entry &entry : SwitchList::read())
        appendRow(
            {switchNameOrGenerate(entry.macText, entry.number), entry.macText, authKeyText(authKeyOf(entry.macText))});
}

void CSwitchDB::appendRow(const QStringList &cells) { list_->addTopLevelItem(new QTreeWidgetItem(cells)); }

int CSwitchDB::firstSelectedRow() const {
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        if (list_->topLevelItem(row)->isSelected())
            return row;
    return -1;
}

void CSwitchDB::OnAdd() {
    SwitchRecordTexts record;
    if (CEditDB(record, this).exec() != QDialog::Accepted)
        return;
    if (record.name.isEmpty() && record.macText.isEmpty() && record.keyText.isEmpty())
        return;
    appendRow({record.name, record.macText, authKeyText(parseKeyText(record.keyText))});
}

void CSwitchDB::OnEdit() {
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    QTreeWidgetItem *item = list_->topLevelItem(row);
    const int max = SwitchRecordTexts::MaxChars;
    SwitchRecordTexts record{item->text(NameColumn).left(max), item->text(MacColumn).left(max),
                             item->text(KeyColumn).left(max)};
    if (CEditDB(record, this).exec() != QDialog::Accepted)
        return;
    // The key stays as typed: an edited key is not reformatted.
    item->setText(NameColumn, record.name);
    item->setText(MacColumn, record.macText);
    item->setText(KeyColumn, record.keyText);
}

void CSwitchDB::OnDelete() {
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    const QString macText = list_->topLevelItem(row)->text(MacColumn);
    // The name and the key go together, in one rewrite.
    settingsFile().writeStrings({{Ini::System, macText, QString()}, {Ini::Auth, macText, QString()}});
    delete list_->takeTopLevelItem(row);

    list_->setFocus();
    list_->clearSelection();
    if (QTreeWidgetItem *next = list_->topLevelItem(row)) {
        list_->setCurrentItem(next);
        next->setSelected(true);
    }
}

void CSwitchDB::done(int result) {
    QList<SwitchList::Row> rows;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = list_->topLevelItem(row);
        rows.append({item->text(NameColumn), item->text(MacColumn), item->text(KeyColumn)});
    }
    SwitchList::write(rows);
    QDialog::done(result);
}
