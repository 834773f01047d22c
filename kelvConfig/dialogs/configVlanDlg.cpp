#include "dialogs/configVlanDlg.h"

#include "widgets/AccessibleNames.h"
#include "widgets/MessageBox.h"
#include "widgets/PortCheckGrid.h"
#include "widgets/RegisterErrorBox.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int PortColumns = 6;
}

CConfigVlanDlg::CConfigVlanDlg(int entry, std::optional<SwitchContext> sw, QWidget *parent)
    : SwitchDialog(std::move(sw), parent), entry_(entry),
      portCount_(switchContext() ? switchContext()->portCount() : 0),
      variant_(switchContext() ? switchContext()->variant() : 0) {
    setWindowTitle(QStringLiteral("Config Vlan %1").arg(entry));

    portBase_ = new QRadioButton(QStringLiteral("Port Base Vlan"), this);
    portBase_->setObjectName(QStringLiteral("portBaseRadio"));
    portBase_->setAccessibleName(portBase_->text());
    tagBase_ = new QRadioButton(QStringLiteral("Tag Base Vlan"), this);
    tagBase_->setObjectName(QStringLiteral("tagBaseRadio"));
    tagBase_->setAccessibleName(tagBase_->text());
    auto *kind = new QButtonGroup(this);
    kind->addButton(portBase_);
    kind->addButton(tagBase_);

    auto *idLabel = new QLabel(QStringLiteral("Vlan ID:"), this);
    vlanId_ = new QLineEdit(this);
    vlanId_->setObjectName(QStringLiteral("vlanIdEdit"));
    vlanId_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), vlanId_));
    nameInputByLabel(vlanId_, idLabel);
    connect(portBase_, &QRadioButton::clicked, this, [this] { chooseTagBased(false); });
    connect(tagBase_, &QRadioButton::clicked, this, [this] { chooseTagBased(true); });
    chooseTagBased(false);

    PortCheckGrid::Options portOptions;
    portOptions.title = QStringLiteral("Port List");
    portOptions.columns = PortColumns;
    portOptions.allButtonName = QStringLiteral("allPorts");
    portOptions.noneButtonName = QStringLiteral("noPorts");
    ports_ = new PortCheckGrid(portOptions, this);
    ports_->setObjectName(QStringLiteral("portList"));
    ports_->setPortCount(portCount_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfigVlanDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConfigVlanDlg::reject);

    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(portBase_);
    kindRow->addWidget(tagBase_);
    kindRow->addSpacing(16);
    kindRow->addWidget(idLabel);
    kindRow->addWidget(vlanId_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addWidget(ports_);
    layout->addWidget(buttons);

    if (switchContext() && switchContext()->environment().switchesDiscovered())
        showEntry();
}

void CConfigVlanDlg::chooseTagBased(bool tagBased) {
    (tagBased ? tagBase_ : portBase_)->setChecked(true);
    vlanId_->setEnabled(tagBased); // the text stays for a change of mind
}

void CConfigVlanDlg::showEntry() {
    const RegisterReading<VlanEntryShown> shown =
        readVlanEntryShown(switchContext()->registers(), entry_, variant_, portCount_);
    ports_->setPorts(shown.value.members);
    if (shown.value.vlanId) {
        chooseTagBased(*shown.value.vlanId != 0);
        if (*shown.value.vlanId != 0)
            vlanId_->setText(QString::number(*shown.value.vlanId));
    }
    if (shown.error)
        showRegisterError(*shown.error, registerMessages(), this);
}

void CConfigVlanDlg::accept() {
    if (!switchContext() || !switchContext()->environment().switchesDiscovered())
        return;
    const PortSet members = ports_->ports() & firstPorts(portCount_);
    if (members.isEmpty())
        return showErrorBox(emptyPortListText(), this);
    const std::optional<int> id = chosenVlanId(tagBase_->isChecked(), vlanId_->text());
    if (!id)
        return showErrorBox(badVlanIdText(), this);
    const VlanEntryChange change{entry_, members, *id, variant_, portCount_};
    acceptWith([&](const SwitchContext &sw) { return writeVlanEntry(sw.registers(), change); });
}
