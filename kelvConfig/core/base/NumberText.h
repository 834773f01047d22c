// Numbers written as text: decimal, or hexadecimal after "0x". One scanner
// reads them for the initialisation files, the configuration values and
// kelvctl's command line; a caller that accepts fewer forms names them in
// a NumberForm. One formatter writes the hexadecimal ones.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// What a whole-text number may look like beyond its digits.
struct NumberForm {
    bool blanksAround = true;       // white space around the number is passed over
    bool sign = true;               // a decimal number may start with '+' or '-'
    bool upperCaseHexPrefix = true; // "0X" as well as "0x"
    int maxDecimalDigits = 0;       // 0: as many as fit in 64 bits
    int maxHexDigits = 0;           // 0: as many as fit in 64 bits
    bool finalLineBreak = false;    // one '\n' after the number is passed over
};

// As the Windows initialisation-file functions read a number: from the
// start of `text`, up to the first character that does not belong to it;
// no digits read as 0. Values wrap to 32 bits, so "0xFFFFFFFF" reads as -1.
int leadingInt32(QByteArrayView text);

// The whole text is the number, in the forms `form` allows, and fits in
// 64 bits; anything else is nothing.
std::optional<qint64> wholeNumber(QStringView text, const NumberForm &form = {});

// "0x" and the value's hexadecimal digits: upper-case ("0x1A"), or
// lower-case ("0x1a") where a file or field always had them so.
enum class HexDigits { Upper, Lower };
QString hexNumberText(quint32 value, HexDigits digits = HexDigits::Upper);
