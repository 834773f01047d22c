#include "dialogs/PortTagCtrlDlg.h"

#include "core/switch/PortMap.h"
#include "core/vlan/PortTagging.h"
#include "dialogs/TagDlg.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/colorlistctrl.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CPortTagCtrlDlg::CPortTagCtrlDlg(std::optional<SwitchContext> sw, QWidget *parent)
    : SwitchDialog(std::move(sw), parent), list_(new CColorListCtrl(PortTagColumn::Count, this)) {
    setWindowTitle(QStringLiteral("Port Tagging Control"));
    list_->setObjectName(QStringLiteral("portTagList"));
    list_->setAccessibleName(QStringLiteral("Port tagging of every port"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setupColumns(portTagHeaders(), portTagWidthPercents());
    connect(list_, &CColorListCtrl::doubleClicked, this, [this] { editSelectedPort(); });

    // Both buttons only close: the list changes nothing by itself.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(560, 520);

    fillList();
}

void CPortTagCtrlDlg::fillList() {
    if (!switchContext() || !switchContext()->environment().switchesDiscovered())
        return;
    list_->deleteAllRows();
    const SwitchContext &sw = *switchContext();
    const PortTagReading reading = readPortTags(sw.registers(), sw.variant(), sw.portCount());
    if (reading.error)
        return showRegisterError(*reading.error, registerMessages(), this);
    for (int u = 0; u < reading.value.size(); ++u)
        list_->insertRow(portTagRowTexts(u, reading.value[u]), u);
}

void CPortTagCtrlDlg::editSelectedPort() {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty() || !switchContext())
        return;
    int userPort = rows.first().row();
    for (const QModelIndex &row : rows)
        userPort = std::min(userPort, row.row());
    const SwitchContext &sw = *switchContext();
    CTagDlg dialog(userPort, sw.again(), this);
    dialog.exec();
    refreshRow(userPort);
}

void CPortTagCtrlDlg::refreshRow(int userPort) {
    const SwitchContext &sw = *switchContext();
    const RegisterResult<PortTag> tag = readPortTag(sw.registers(), PortMap::userToChip(sw.variant(), userPort));
    if (!tag)
        return showRegisterError(tag.error(), registerMessages(), this);
    const QStringList texts = portTagRowTexts(userPort, *tag);
    for (int column = PortTagColumn::Tag; column < PortTagColumn::Count; ++column)
        list_->setCellText(userPort, column, texts[column]);
}
