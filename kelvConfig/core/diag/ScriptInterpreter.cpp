#include "core/diag/ScriptInterpreter.h"

#include "core/base/Clock.h"
#include "core/diag/PhyAccess.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using Words = QList<QByteArrayView>;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

Words splitWords(QByteArrayView line) {
    Words words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        if (i > start)
            words.append(line.sliced(start, i - start));
    }
    return words;
}

// The C library's idea of white space, which its conversion skips first.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// strtol on a 32-bit long: white space, a sign, for base 16 an optional
// "0x"/"0X" prefix, then digits; saturates at the ends of the range.
long stringToLong32(QByteArrayView text, int base) {
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    qsizetype i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2]) < 16)
        i += 2; // without a digit after it, "0x" reads as the 0 before the x
    std::int64_t magnitude = 0;
    for (; i < text.size() && digitValue(text[i]) < base; ++i)
        magnitude = std::min<std::int64_t>(magnitude * base + digitValue(text[i]), Max + 1);
    const std::int64_t value = negative ? -magnitude : magnitude;
    return long(std::clamp(value, Min, Max));
}

QString hex(long value) { return QString::number(static_cast<std::uint32_t>(value), 16); }

const QByteArrayView Get("get");
const QByteArrayView Set("set");
const QByteArrayView PhyWord("phy");

ScriptResult badCommand() { return {ScriptCode::BadCommand, QString()}; }

} // namespace

long scriptNumber(QByteArrayView word) {
    return word.startsWith(QByteArrayView("0x")) ? stringToLong32(word, 16) : stringToLong32(word, 10);
}

ScriptResult ScriptInterpreter::run(QByteArrayView line) {
    if (line.size() > MaxLineLength)
        return badCommand();
    const Words words = splitWords(line);
    if (words.isEmpty())
        return {};
    const auto number = [&words](qsizetype i) { return scriptNumber(words[i]); };
    if (words[0] == Get) {
        if (words.size() == 1)
            return {};
        if (words[1] != PhyWord)
            return get(number(1));
        if (words.size() < 4)
            return badCommand();
        return getPhy(number(2), number(3));
    }
    if (words[0] == Set) {
        if (words.size() >= 2 && words[1] == PhyWord)
            return words.size() < 5 ? badCommand() : setPhy(number(2), number(3), number(4));
        return words.size() < 3 ? badCommand() : set(number(1), number(2));
    }
    return badCommand();
}

ScriptResult ScriptInterpreter::get(long address) {
    const RegisterValue value = registers_.read(int(address));
    if (!value)
        return {ScriptCode::AccessFailed, QStringLiteral("get address: 0x%1 error").arg(hex(address))};
    return {ScriptCode::Done, QStringLiteral("get address: 0x%1 value: 0x%2 \n").arg(hex(address), hex(*value))};
}

ScriptResult ScriptInterpreter::set(long address, long value) {
    const QString text = QStringLiteral("set address: 0x%1 value: 0x%2 ").arg(hex(address), hex(value));
    if (!registers_.write(int(address), int(value)))
        return {ScriptCode::AccessFailed, text + QStringLiteral("error\n")};
    return {ScriptCode::Done, text + QLatin1Char('\n')};
}

// A failed PHY access is told in the text; the code stays 0.
ScriptResult ScriptInterpreter::getPhy(long phy, long reg) {
    const RegisterValue value = Phy::read(registers_, clock_, Phy::addressWord(phy, reg));
    const QString text = QStringLiteral("get address: 0x%1 0x%2 ").arg(hex(phy), hex(reg));
    if (!value)
        return {ScriptCode::Done, text + QStringLiteral("error \n")};
    return {ScriptCode::Done, text + QStringLiteral("value: 0x%1 \n").arg(hex(*value))};
}

ScriptResult ScriptInterpreter::setPhy(long phy, long reg, long value) {
    const RegisterStatus written = Phy::write(registers_, clock_, Phy::addressWord(phy, reg), value);
    const QString text = QStringLiteral("set phy address: 0x%1 0x%2 value: 0x%3 ").arg(hex(phy), hex(reg), hex(value));
    return {ScriptCode::Done, text + (written ? QStringLiteral("\n") : QStringLiteral("error\n"))};
}
