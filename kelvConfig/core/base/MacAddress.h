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
    // For QHash and QSet keyed by address: the 48 bits as one integer, which
    // hashes several times faster than the bytes (maps and lists hash
    // addresses thousands of times per pass).
    friend size_t qHash(const MacAddress &mac, size_t seed = 0) {
        quint64 value = 0;
        for (unsigned char byte : mac.bytes)
            value = value << 8 | byte;
        return qHash(value, seed);
    }

    // "%02X:%02X:%02X:%02X:%02X:%02X"
    QString text() const;
    // "%02X_%02X_%02X_%02X_%02X_%02X.kcf"
    QString configFileName() const;

    // Parses a MAC text the way the library does (atoHexStr); nullopt when it is not one.
    static std::optional<MacAddress> fromText(const QString &text);
};
