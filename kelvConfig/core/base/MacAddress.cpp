#include "core/base/MacAddress.h"

#include <kelvLib.h>

#include <algorithm>

bool MacAddress::isZero() const {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

static QString joined(const std::array<unsigned char, 6> &bytes, char separator) {
    QString text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += QLatin1Char(separator);
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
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
