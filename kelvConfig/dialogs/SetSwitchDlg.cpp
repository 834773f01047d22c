#include "dialogs/SetSwitchDlg.h"

#include "core/ProgramState.h"
#include "core/SwitchSelector.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CSetSwitchDlg::CSetSwitchDlg(QWidget *parent) : QDialog(parent), switches_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Setting Active Switch"));
    switches_->setObjectName(QStringLiteral("loadTargetList"));
    switches_->setEditable(false);
    switches_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // Entries as in the main window's selector ("MAC (name)"), listed sorted.
    QStringList entries;
    for (const SelectorEntry &entry : readSelectorEntries())
        entries.append(entry.text);
    std::sort(entries.begin(), entries.end());
    switches_->addItems(entries);
    switches_->setCurrentIndex(entries.isEmpty() ? -1 : 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetSwitchDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSetSwitchDlg::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selete Switch:"), this));
    layout->addWidget(switches_);
    layout->addWidget(buttons);
}

void CSetSwitchDlg::accept() {
    if (switches_->currentIndex() < 0)
        return; // nothing listed, so nothing to read
    const auto mac = MacAddress::fromText(macTextOfSelectorEntry(switches_->currentText()));
    if (!mac)
        return;
    LoadTarget.store(*mac);
    QDialog::accept();
}

bool chooseLoadTarget(QWidget *parent) { return CSetSwitchDlg(parent).exec() == QDialog::Accepted; }
