#include "pages/EditMac.h"

#include "core/diag/MacLog.h"
#include "core/files/Settings.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int ByteCount = 6;
constexpr int MaxChars = 2;

void say(const QString &text, const QString &caption, QMessageBox::Icon icon, QWidget *parent) {
    showMessageBox(text, caption, icon, QMessageBox::Ok, parent);
}

} // namespace

CEditMac::CEditMac(QWidget *parent)
    : SwitchPage(QStringLiteral("Edit MAC address"), RefreshPolicy::WhenSwitchChanged, parent),
      group_(new QGroupBox(QStringLiteral("MAC address"), this)), offset_(new QComboBox(group_)),
      increment_(new QLineEdit(group_)),
      setMac_(namedButton(QStringLiteral("set MAC"), QStringLiteral("setMac"), group_)), log_(new QListWidget(this)) {
    setObjectName(QStringLiteral("editMacPage"));
    group_->setObjectName(QStringLiteral("macAddressGroup"));
    for (int k = 0; k < ByteCount; ++k)
        offset_->addItem(QString::number(k));
    offset_->setCurrentIndex(0);
    offset_->setObjectName(QStringLiteral("macOffset"));
    offset_->setAccessibleName(QStringLiteral("offset"));
    increment_->setObjectName(QStringLiteral("macIncrement"));
    increment_->setAccessibleName(QStringLiteral("Increment"));
    increment_->setMaxLength(MaxChars);
    increment_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), increment_));
    increment_->setText(QStringLiteral("1"));
    log_->setObjectName(QStringLiteral("macLog"));
    log_->setAccessibleName(QStringLiteral("MAC programming log"));
    log_->setSortingEnabled(true);
    log_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *byteRow = new QHBoxLayout;
    for (int i = 0; i < ByteCount; ++i) {
        auto *edit = new QLineEdit(group_);
        edit->setObjectName(QStringLiteral("macByte%1").arg(i + 1));
        edit->setAccessibleName(QStringLiteral("New MAC address byte %1").arg(i + 1));
        edit->setMaxLength(MaxChars);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &text) { moveFocusOnTyping(i, text); });
        byteRow->addWidget(edit);
        if (i + 1 < ByteCount)
            byteRow->addWidget(new QLabel(QStringLiteral(":"), group_));
        bytes_[size_t(i)] = edit;
    }
    byteRow->addStretch(1);
    connect(setMac_, &QPushButton::clicked, this, &CEditMac::setMac);

    auto *form = new QGridLayout(group_);
    auto *offsetLabel = new QLabel(QStringLiteral("offset:"), group_);
    auto *incrementLabel = new QLabel(QStringLiteral("Increment:"), group_);
    auto *addressLabel = new QLabel(QStringLiteral("New MAC address:"), group_);
    offsetLabel->setBuddy(offset_);
    incrementLabel->setBuddy(increment_);
    addressLabel->setBuddy(bytes_[0]);
    form->addWidget(offsetLabel, 0, 0);
    form->addWidget(offset_, 0, 1, Qt::AlignLeft);
    form->addWidget(incrementLabel, 1, 0);
    form->addWidget(increment_, 1, 1, Qt::AlignLeft);
    form->addWidget(addressLabel, 2, 0);
    form->addLayout(byteRow, 2, 1);
    form->addLayout(buttonRow({setMac_}), 3, 0, 1, 2);
    form->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addWidget(log_, 1);
}

const RegisterMessageTable &CEditMac::registerMessages() const { return macProgrammingMessages(); }

MacByteTexts CEditMac::byteTexts() const {
    MacByteTexts texts;
    for (int i = 0; i < ByteCount; ++i)
        texts[size_t(i)] = bytes_[size_t(i)]->text();
    return texts;
}

// A full byte moves on to the next one; the first byte only when it is
// hexadecimal, the last one never.
void CEditMac::moveFocusOnTyping(int byte, const QString &text) {
    if (text.size() != MaxChars || byte + 1 >= ByteCount)
        return;
    if (byte == 0 && !isMacByteText(text))
        return;
    bytes_[size_t(byte + 1)]->setFocus();
}

void CEditMac::setMac() {
    // The controls wait during an attempt; what can still be running here is
    // the end of the last one's worker, after it showed its result.
    if (isBusy())
        waitUntilIdle();
    const MacByteTexts bytes = byteTexts();
    const int offset = offset_->currentIndex();
    const QString increment = increment_->text();
    group_->setEnabled(false);
    // The active switch as it is, discovered or not: a board on the line may
    // answer before any discovery pass listed it.
    const bool started = startOnWorker(
        switchAsItIs(),
        [bytes](const SwitchContext &sw, const std::atomic<bool> &) {
            return programMacAddress(sw.registers(), sw.clock(), bytes);
        },
        [this, bytes, offset, increment](const MacProgramResult &result) {
            group_->setEnabled(true);
            finishAttempt(result, bytes, offset, increment);
        });
    if (!started)
        group_->setEnabled(true);
}

void CEditMac::finishAttempt(const MacProgramResult &result, const MacByteTexts &bytes, int offset,
                             const QString &increment) {
    switch (result.outcome) {
    case MacProgramOutcome::Programmed: {
        say(QStringLiteral("set MAC success!!"), QString(), QMessageBox::NoIcon, this);
        say(QStringLiteral("Please put the next board to set MAC address"), QString(), QMessageBox::NoIcon, this);
        const MacAdvance next = advanceMacAddress(bytes, offset, increment);
        if (next.exceeded)
            say(QStringLiteral("The increment exceed range!!"), QString(), QMessageBox::Warning, this);
        bytes_[size_t(next.byteIndex)]->setText(next.text);
        break;
    }
    case MacProgramOutcome::BadByte:
        bytes_[size_t(result.byteIndex)]->setFocus();
        bytes_[size_t(result.byteIndex)]->selectAll();
        [[fallthrough]];
    case MacProgramOutcome::NoController:
    case MacProgramOutcome::TimedOut: {
        const MacMessage message = macFailureMessage(result);
        say(message.text, message.caption, QMessageBox::Warning, this);
        break;
    }
    case MacProgramOutcome::SystemReadFailed:
    case MacProgramOutcome::MailboxWriteFailed:
    case MacProgramOutcome::MailboxReadFailed: reportRegisterError(*result.error); break;
    }
    if (const QString text = macLogText(result); !text.isEmpty())
        log(text);
}

void CEditMac::log(const QString &text) {
    log_->addItem(text); // the list keeps its lines sorted
    log_->scrollToBottom();
    // A log file that cannot be written is skipped; the attempt stands.
    appendMacLog(AppPaths::macLogPath(), QDateTime::currentDateTime(), text);
}
