#include "core/diag/MacProgramming.h"

#include "core/base/Clock.h"
#include "core/diag/DiagRegisters.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int Bytes = 6;
constexpr int ByteLimit = 255; // an advanced byte must stay below it

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

int byteValue(const QString &text) { return text.toInt(nullptr, 16); }

// The leading decimal digits of the increment; no digits read as 0.
int incrementValue(const QString &text) {
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = std::min(value * 10 + (c.unicode() - '0'), 1000000);
    }
    return value;
}

MacProgramResult failed(MacProgramOutcome outcome, const QString &address, int byteIndex,
                        std::optional<RegisterError> error = std::nullopt) {
    return {outcome, address, byteIndex, std::move(error)};
}

} // namespace

QString macAddressText(const MacByteTexts &bytes) {
    QStringList parts;
    for (const QString &text : bytes)
        parts << text.rightJustified(2, QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

bool isMacByteText(const QString &text) {
    return (text.size() == 1 || text.size() == 2) && std::all_of(text.begin(), text.end(), isHexDigit);
}

std::optional<int> firstBadMacByte(const MacByteTexts &bytes) {
    for (int i = 0; i < Bytes; ++i)
        if (!isMacByteText(bytes[size_t(i)]))
            return i;
    return std::nullopt;
}

MacProgramResult programMacAddress(SwitchRegisters &registers, Clock &clock, const MacByteTexts &bytes) {
    const QString address = macAddressText(bytes);
    if (const std::optional<int> bad = firstBadMacByte(bytes))
        return failed(MacProgramOutcome::BadByte, address, *bad);
    const RegisterValue system = registers.read(DiagRegister::System);
    if (!system)
        return failed(MacProgramOutcome::SystemReadFailed, address, -1, system.error());
    if (!(*system & DiagRegister::ControllerBit))
        return failed(MacProgramOutcome::NoController, address, -1);

    for (int i = 0; i < Bytes; ++i) {
        const int request = byteValue(bytes[size_t(i)]) << 8 | MacMailbox::RequestBit | i;
        if (const RegisterStatus sent = registers.write(DiagRegister::MacMailbox, request); !sent)
            return failed(MacProgramOutcome::MailboxWriteFailed, address, i, sent.error());
        bool taken = false;
        for (int read = 0; read < MacMailbox::Reads && !taken; ++read) {
            if (read > 0)
                clock.wait(Clock::Duration(MacMailbox::PauseMs),
                           QStringLiteral("Waiting for the controller to take the address byte"));
            const RegisterValue mailbox = registers.read(DiagRegister::MacMailbox);
            if (!mailbox)
                return failed(MacProgramOutcome::MailboxReadFailed, address, i, mailbox.error());
            taken = !(*mailbox & MacMailbox::RequestBit);
        }
        if (!taken)
            return failed(MacProgramOutcome::TimedOut, address, i);
    }
    return {MacProgramOutcome::Programmed, address, -1, std::nullopt};
}

QString macLogText(const MacProgramResult &result) {
    const QString prefix = QStringLiteral("set MAC address ") + result.addressText;
    switch (result.outcome) {
    case MacProgramOutcome::Programmed: return prefix + QStringLiteral(" Success!!");
    case MacProgramOutcome::MailboxWriteFailed: return prefix + QStringLiteral(" error - set register failed!!");
    case MacProgramOutcome::MailboxReadFailed: return prefix + QStringLiteral(" error - get register failed!!");
    case MacProgramOutcome::TimedOut: return prefix + QStringLiteral(" error - time out!!");
    case MacProgramOutcome::BadByte:
    case MacProgramOutcome::SystemReadFailed:
    case MacProgramOutcome::NoController: break;
    }
    return {};
}

MacMessage macFailureMessage(const MacProgramResult &result) {
    switch (result.outcome) {
    case MacProgramOutcome::NoController:
        return {QStringLiteral("Because 8051 does'nt exist!! Can'nt change MAC address"), QStringLiteral("error")};
    case MacProgramOutcome::TimedOut: return {QStringLiteral("Get register error"), QStringLiteral("time out")};
    case MacProgramOutcome::BadByte: {
        const int number = result.byteIndex + 1;
        return {QStringLiteral("Byte %1 of the new MAC address must be one or two hexadecimal digits "
                               "(0-9, a-f or A-F). Nothing was written.")
                    .arg(number),
                QStringLiteral("set MAC error")};
    }
    case MacProgramOutcome::Programmed:
    case MacProgramOutcome::SystemReadFailed:
    case MacProgramOutcome::MailboxWriteFailed:
    case MacProgramOutcome::MailboxReadFailed: break;
    }
    return {};
}

const RegisterMessageTable &macProgrammingMessages() {
    static const RegisterMessageTable table{
        fixedMessage(RegisterOp::Read, std::nullopt, QStringLiteral("Get register error"),
                     QStringLiteral("set MAC error")),
        fixedMessage(RegisterOp::Write, std::nullopt, QStringLiteral("Set MAC error"), QString()),
    };
    return table;
}

MacAdvance advanceMacAddress(const MacByteTexts &bytes, int offset, const QString &incrementText) {
    const int index = Bytes - 1 - std::clamp(offset, 0, Bytes - 1);
    const int value = byteValue(bytes[size_t(index)]);
    const int advanced = value + incrementValue(incrementText);
    const bool exceeded = advanced >= ByteLimit;
    return {index, QString::number(exceeded ? value : advanced, 16), exceeded};
}
