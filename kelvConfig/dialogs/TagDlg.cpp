#include "dialogs/TagDlg.h"

#include "core/switch/PortMap.h"
#include "core/vlan/PortTagging.h"
#include "widgets/AccessibleNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTagDlg::CTagDlg(int userPort, std::optional<SwitchContext> sw, QWidget *parent)
    : SwitchDialog(std::move(sw), parent),
      chipPort_(PortMap::userToChip(switchContext() ? switchContext()->variant() : 0, userPort)) {
    setWindowTitle(QStringLiteral("Set Tag %1").arg(userPort + 1));

    auto *modeLabel = new QLabel(QStringLiteral("Tag:"), this);
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("tagMode"));
    mode_->setEditable(true);
    mode_->setInsertPolicy(QComboBox::NoInsert);
    mode_->addItems(tagModeTexts());
    mode_->setCurrentIndex(-1);
    nameInputByLabel(mode_, modeLabel);

    auto *pvidLabel = new QLabel(QStringLiteral("PVID Index:"), this);
    pvid_ = new QLineEdit(this);
    pvid_->setObjectName(QStringLiteral("pvidIndex"));
    pvid_->setValidator(new QIntValidator(0, 255, pvid_));
    pvid_->setEnabled(false); // shown only: Save Vlan sets PVIDs
    nameInputByLabel(pvid_, pvidLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CTagDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTagDlg::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(modeLabel, 0, 0);
    fields->addWidget(mode_, 0, 1);
    fields->addWidget(pvidLabel, 1, 0);
    fields->addWidget(pvid_, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    const TagDialogValues shown =
        switchContext() ? readTagDialogValues(switchContext()->registers(), chipPort_) : TagDialogValues{};
    mode_->setCurrentIndex(shown.mode ? *shown.mode : -1);
    pvid_->setText(shown.pvidByte ? QString::number(*shown.pvidByte) : QString()); // nothing the switch did not say
}

std::optional<int> CTagDlg::chosenMode() const {
    const qsizetype mode = tagModeTexts().indexOf(mode_->currentText());
    return mode < 0 ? std::nullopt : std::optional<int>(int(mode));
}

void CTagDlg::accept() {
    const std::optional<int> mode = chosenMode();
    if (!mode) // nothing to write, and nothing to tell as written
        return QDialog::accept();
    acceptWith([&](const SwitchContext &sw) { return writeTagMode(sw.registers(), chipPort_, *mode); });
}
