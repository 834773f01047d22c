#include "core/base/NumberText.h"

#include <limits>

namespace {

char16_t unitAt(QByteArrayView text, qsizetype i) { return char16_t(static_cast<unsigned char>(text[i])); }
char16_t unitAt(QStringView text, qsizetype i) { return text[i].unicode(); }

int digitValue(char16_t c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What the digits at the start of a text came to.
struct Scanned {
    quint64 value = 0; // modulo 2^64, so its low 32 bits are the value modulo 2^32
    bool negative = false;
    bool hex = false;
    int digits = 0;
    bool fitsInt64 = true;
    bool wholeText = true; // nothing follows the digits
};

// A hexadecimal number after "0x" (or "0X"); else a decimal one, after a
// sign when `sign` allows it.
template <typename View>
Scanned scan(View text, bool sign, bool upperCaseHexPrefix) {
    Scanned scanned;
    qsizetype i = 0;
    if (text.size() >= 2 && unitAt(text, 0) == '0' &&
        (unitAt(text, 1) == 'x' || (upperCaseHexPrefix && unitAt(text, 1) == 'X'))) {
        scanned.hex = true;
        i = 2;
    } else if (sign && !text.isEmpty() && (unitAt(text, 0) == '-' || unitAt(text, 0) == '+')) {
        scanned.negative = unitAt(text, 0) == '-';
        i = 1;
    }
    const int base = scanned.hex ? 16 : 10;
    constexpr quint64 Max = quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const int digit = digitValue(unitAt(text, i), base);
        if (digit < 0) {
            scanned.wholeText = false;
            break;
        }
        if (scanned.value > (Max - quint64(digit)) / quint64(base))
            scanned.fitsInt64 = false;
        scanned.value = scanned.value * quint64(base) + quint64(digit);
        ++scanned.digits;
    }
    return scanned;
}

} // namespace

int leadingInt32(QByteArrayView text) {
    const Scanned scanned = scan(text, true, true);
    const auto value = quint32(scanned.value);
    return qint32(scanned.negative ? 0u - value : value);
}

std::optional<qint64> wholeNumber(QStringView text, const NumberForm &form) {
    if (form.blanksAround)
        text = text.trimmed();
    if (form.finalLineBreak && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const Scanned scanned = scan(text, form.sign, form.upperCaseHexPrefix);
    const int maxDigits = scanned.hex ? form.maxHexDigits : form.maxDecimalDigits;
    if (!scanned.wholeText || scanned.digits == 0 || !scanned.fitsInt64 ||
        (maxDigits > 0 && scanned.digits > maxDigits))
        return std::nullopt;
    return scanned.negative ? -qint64(scanned.value) : qint64(scanned.value);
}

QString hexNumberText(quint32 value, HexDigits digits) {
    const char *alphabet = digits == HexDigits::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[2 + 8];
    char *const end = text + sizeof text;
    char *first = end;
    do {
        *--first = alphabet[value & 0xF];
        value >>= 4;
    } while (value);
    *--first = 'x';
    *--first = '0';
    return QString::fromLatin1(first, end - first);
}
