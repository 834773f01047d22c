// Programming a board's station address on a production line: the six bytes
// typed by the operator are handed, one at a time, to the switch's on-board
// controller through the mailbox register 0x0408 (bits 0-2 the byte's
// index, bit 3 the request, bits 8-15 the byte), and the controller clears
// the request bit when it has taken the byte. After a board succeeded the
// address advances for the next one.
#pragma once

#include "core/switch/RegisterMessages.h"
#include "core/switch/RegisterSeam.h"

#include <QString>

#include <array>
#include <optional>

class Clock;

namespace MacMailbox {
constexpr int RequestBit = 0x08;
// The controller needs a few milliseconds per byte: it gets ten reads with
// a pause between them before the attempt counts as timed out.
constexpr int Reads = 10;
constexpr int PauseMs = 100;
} // namespace MacMailbox

// The six byte edits' texts, first byte first.
using MacByteTexts = std::array<QString, 6>;

// "02:10:2a:30:40:01": the texts as typed, joined by ':', a one-character
// text padded to two with '0'.
QString macAddressText(const MacByteTexts &bytes);
// One or two hexadecimal digits (0-9, a-f, A-F).
bool isMacByteText(const QString &text);
// The first byte whose text is not one or two hexadecimal digits.
std::optional<int> firstBadMacByte(const MacByteTexts &bytes);

enum class MacProgramOutcome {
    Programmed,         // the controller took all six bytes
    BadByte,            // a byte text is no byte; nothing was sent
    SystemReadFailed,   // register 0x0006 could not be read
    NoController,       // the switch has no controller; nothing was written
    MailboxWriteFailed, // handing a byte over failed
    MailboxReadFailed,  // reading the mailbox failed
    TimedOut,           // the controller did not take a byte
};

struct MacProgramResult {
    MacProgramOutcome outcome = MacProgramOutcome::Programmed;
    QString addressText;
    // BadByte: the wrong byte; the mailbox failures: the byte being handed over.
    int byteIndex = -1;
    std::optional<RegisterError> error; // the failed register operation
    friend bool operator==(const MacProgramResult &, const MacProgramResult &) = default;
};

// One attempt on the connected board. Refuses a byte text that is no byte
// before anything goes to the switch: a typo must not end up in a board.
MacProgramResult programMacAddress(SwitchRegisters &registers, Clock &clock, const MacByteTexts &bytes);

// The line logged for an attempt ("set MAC address 02:10:2a:30:40:01
// Success!!", "... error - time out!!", ...); empty for an attempt that is
// not logged (refused before anything was handed over).
QString macLogText(const MacProgramResult &result);

// A message without a failed register operation behind it.
struct MacMessage {
    QString text;
    QString caption;
    friend bool operator==(const MacMessage &, const MacMessage &) = default;
};
// For BadByte, NoController and TimedOut (with an exclamation icon); the
// register failures are told with macProgrammingMessages().
MacMessage macFailureMessage(const MacProgramResult &result);
const RegisterMessageTable &macProgrammingMessages();

// What the page does after a board succeeded: the byte `offset` places
// from the last one (0 = sixth byte, 5 = first) grows by the increment (its
// decimal text; empty: 0). A byte that would reach 255 or more keeps its
// value and `exceeded` is set; there is no carry into the next byte.
struct MacAdvance {
    int byteIndex = 0;
    QString text; // the byte's new text, lower-case hexadecimal without leading zeros
    bool exceeded = false;
    friend bool operator==(const MacAdvance &, const MacAdvance &) = default;
};
MacAdvance advanceMacAddress(const MacByteTexts &bytes, int offset, const QString &incrementText);
