#include "core/base/MacAddress.h"

#include <kelvLib.h>

#include <algorithm>

bool MacAddress::isZero() const {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

// Upper-case hexadecimal pairs between separators, built in place: the
// lists and the map make this text for every device of every pass.
static QString joined(const std::array<unsigned char, 6> &bytes, char separator) {
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text(int(bytes.size()) * 3 - 1, QLatin1Char(separator));
    QChar *out = text.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[3 * i] = QLatin1Char(digits[bytes[i] >> 4]);
        out[3 * i + 1] = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}

QString MacAddress::text() const { return joined(bytes, ':'); }

QString MacAddress::configFileName() const { return joined(bytes, '_') + QStringLiteral(".kcf"); }

std::optional<MacAddress> MacAddress::fromText(const QString &text) {
    MacAddress mac;
    if (atoHexStr(text.toLatin1().constData(), mac.data(), 6) != 0)
        return std::nullopt;
    return mac;
}
