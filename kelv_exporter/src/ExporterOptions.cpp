#include "ExporterOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <functional>

namespace {

std::optional<int> positiveNumber(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<ListenAddress> parseListenAddress(const QString &text) {
    static const QRegularExpression form(QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([^:\[\]]*)):([0-9]{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int port = match.captured(3).toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    QString host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (host.isEmpty())
        host = QStringLiteral("0.0.0.0");
    return ListenAddress{host.toStdString(), port};
}

std::variant<ExporterOptions, OptionsHelp, OptionsError> parseExporterOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the switches of one Ethernet segment to Prometheus: /probe?target=MAC, /sd, "
                       "/metrics and /. See man kelv_exporter."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption listen(QStringLiteral("web.listen-address"),
                                    QStringLiteral("Address to listen on (default :%1).").arg(DefaultPort),
                                    QStringLiteral("[HOST]:PORT"));
    const QCommandLineOption webConfig(QStringLiteral("web.config.file"),
                                       QStringLiteral("Web configuration file: TLS and basic authentication, as "
                                                      "the Prometheus exporter-toolkit's."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption interface({QStringLiteral("i"), QStringLiteral("interface")},
                                       QStringLiteral("The adapter of the segment; required when there are several."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("The settings file (names, keys, intervals)."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"),
                                     QStringLiteral("A file whose first line is the key of every switch."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption pollInterval(
        QStringLiteral("poll.interval"),
        QStringLiteral("Seconds between two polls of a switch (default: the settings file's counter interval)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption pollWorkers(QStringLiteral("poll.workers"),
                                         QStringLiteral("Switches polled at the same time (default 16)."),
                                         QStringLiteral("N"));
    const QCommandLineOption discoveryInterval(QStringLiteral("discovery.interval"),
                                               QStringLiteral("Seconds between discovery passes (default 60)."),
                                               QStringLiteral("SECONDS"));
    const QCommandLineOption discoveryWait(QStringLiteral("discovery.wait"),
                                           QStringLiteral("Seconds a pass waits for hello replies (default 2)."),
                                           QStringLiteral("SECONDS"));
    parser.addOptions({help, version, listen, webConfig, interface, settings, keyFile, pollInterval, pollWorkers,
                       discoveryInterval, discoveryWait});
    if (!parser.parse(arguments))
        return OptionsError{parser.errorText()};
    if (parser.isSet(help))
        return OptionsHelp{parser.helpText()};
    if (parser.isSet(version))
        return OptionsHelp{QStringLiteral("kelv_exporter %1\n").arg(QStringLiteral(KELV_VERSION))};
    if (!parser.positionalArguments().isEmpty())
        return OptionsError{QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};

    ExporterOptions options;
    if (parser.isSet(listen)) {
        const auto address = parseListenAddress(parser.value(listen));
        if (!address)
            return OptionsError{
                QStringLiteral("--web.listen-address \"%1\" is not [HOST]:PORT").arg(parser.value(listen))};
        options.listen = *address;
    }
    options.webConfigFile = parser.value(webConfig);
    options.interfaceName = parser.value(interface);
    options.settingsPath = parser.value(settings);
    options.keyFile = parser.value(keyFile);
    const auto number = [&](const QCommandLineOption &option, const char *name) -> std::variant<int, OptionsError> {
        const auto value = positiveNumber(parser.value(option));
        if (!value)
            return OptionsError{QStringLiteral("--%1 must be a whole number above 0").arg(QLatin1String(name))};
        return *value;
    };
    struct Numbered {
        const QCommandLineOption &option;
        const char *name;
        std::function<void(int)> set;
    };
    const Numbered numbered[] = {
        {pollInterval, "poll.interval", [&](int v) { options.pollInterval = std::chrono::seconds(v); }},
        {pollWorkers, "poll.workers", [&](int v) { options.pollWorkers = v; }},
        {discoveryInterval, "discovery.interval", [&](int v) { options.discoveryInterval = std::chrono::seconds(v); }},
        {discoveryWait, "discovery.wait", [&](int v) { options.discoveryWait = std::chrono::seconds(v); }},
    };
    for (const Numbered &entry : numbered) {
        if (!parser.isSet(entry.option))
            continue;
        const auto value = number(entry.option, entry.name);
        if (const auto *error = std::get_if<OptionsError>(&value))
            return *error;
        entry.set(std::get<int>(value));
    }
    return options;
}
