// A switch's MAC address and its two text forms: "0A:1B:2C:3D:4E:5F" for the
// settings file and the screen, "0A_1B_2C_3D_4E_5F.kcf" for configuration files.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>

struct MacAddress {
    std::array<unsigned char, 6> bytes{};

    const unsigned char *data() const { return bytes.data(); }
    unsigned char *data() { return bytes.data(); }
    bool isZero() const;
    friend bool operator==(const MacAddress &, const MacAddress &) = default;
    // For QHash and QSet keyed by address.
    friend size_t qHash(const MacAddress &mac, size_t seed = 0) {
        return qHashBits(mac.bytes.data(), mac.bytes.size(), seed);
    }

    // "%02X:%02X:%02X:%02X:%02X:%02X"
    QString text() const;
    // "%02X_%02X_%02X_%02X_%02X_%02X.kcf"
    QString configFileName() const;

    // Parses a MAC text the way the library does (atoHexStr); nullopt when it is not one.
    static std::optional<MacAddress> fromText(const QString &text);
};
