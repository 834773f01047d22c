// The exporter's command line, in the style of Prometheus's exporters
// (--web.listen-address, --web.config.file, dotted names), with kelvctl's
// -i, --settings and --key-file.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

// The exporter's port: outside 9100-9999, which Prometheus's list of
// default exporter ports has allocated in full, and clear of the
// well-known services above it.
inline constexpr int DefaultPort = 19788;

struct ListenAddress {
    std::string host; // "0.0.0.0" for all IPv4 addresses; "::" for all addresses
    int port = DefaultPort;
};

struct ExporterOptions {
    ListenAddress listen{"0.0.0.0", DefaultPort};
    QString webConfigFile;
    QString interfaceName;
    QString settingsPath;
    QString keyFile;
    std::optional<std::chrono::seconds> pollInterval; // the settings file's counter interval when not given
    int pollWorkers = 16;
    std::chrono::seconds discoveryInterval{60};
    std::chrono::milliseconds discoveryWait{2000};
};

struct OptionsHelp {
    QString text;
};

// "HOST:PORT", ":PORT", "[IPv6]:PORT"; none when it is not one.
std::optional<ListenAddress> parseListenAddress(const QString &text);

// The options, the help or version text to print, or the reason the command line is wrong.
struct OptionsError {
    QString message;
};
std::variant<ExporterOptions, OptionsHelp, OptionsError> parseExporterOptions(const QStringList &arguments);
