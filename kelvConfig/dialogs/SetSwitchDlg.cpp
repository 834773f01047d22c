#include "dialogs/SetSwitchDlg.h"

#include "core/base/ProgramState.h"
#include "core/program/SwitchSelector.h"
#include "widgets/AccessibleNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CSetSwitchDlg::CSetSwitchDlg(QWidget *parent, const std::optional<MacAddress> &preselected)
    : QDialog(parent), switches_(new QComboBox(this)) {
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
    int current = entries.isEmpty() ? -1 : 0;
    for (int i = 0; preselected && i < entries.size(); ++i)
        if (macTextOfSelectorEntry(entries[i]) == preselected->text())
            current = i;
    switches_->setCurrentIndex(current);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetSwitchDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSetSwitchDlg::reject);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Selete Switch:"), this);
    layout->addWidget(label);
    layout->addWidget(switches_);
    nameInputByLabel(switches_, label);
    layout->addWidget(buttons);
}

void CSetSwitchDlg::accept() {
    if (switches_->currentIndex() < 0)
        return; // nothing listed, so nothing to read
    const auto mac = MacAddress::fromText(macTextOfSelectorEntry(switches_->currentText()));
    if (!mac)
        return;
    loadTarget_ = *mac;
    QDialog::accept();
}

std::optional<MacAddress> chooseLoadTarget(QWidget *parent, const std::optional<MacAddress> &preselected) {
    CSetSwitchDlg dialog(parent, preselected);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.loadTarget();
}

std::optional<MacAddress> macOfConfigFileName(const QString &path) {
    const QFileInfo file(path);
    if (file.suffix().compare(QStringLiteral("kcf"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString macText = file.completeBaseName();
    if (macText.size() != 17 || macText.count(QLatin1Char('_')) != 5)
        return std::nullopt;
    return MacAddress::fromText(macText.replace(QLatin1Char('_'), QLatin1Char(':')));
}
