#include "ExporterPages.h"

#include "Inputs.h"

#include "core/program/DiscoveryPass.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

QString escapedHtml(const QString &text) { return text.toHtmlEscaped(); }

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

std::variant<ProbeRequest, std::string> parseProbeRequest(const std::string &target, const std::string &module) {
    if (target.empty())
        return std::string("the parameter target (a switch's MAC address) is missing");
    const auto mac = parseMacText(QString::fromStdString(target));
    if (!mac)
        return "target \"" + target + "\" is not a MAC address";
    ProbeRequest request{*mac, {}};
    if (module.empty())
        return request;
    request.modules = {false, false, false, false};
    for (const QString &name : QString::fromStdString(module).split(QLatin1Char(','))) {
        if (name == QLatin1String("counters"))
            request.modules.counters = true;
        else if (name == QLatin1String("ports"))
            request.modules.ports = true;
        else if (name == QLatin1String("status"))
            request.modules.status = true;
        else
            return "unknown module \"" + name.toStdString() + "\" (modules: counters, ports, status)";
    }
    return request;
}

kelvmetrics::SwitchReadings readingsOf(const SwitchSnapshot &snapshot) {
    kelvmetrics::SwitchReadings readings = snapshot.readings.value_or(kelvmetrics::SwitchReadings{});
    readings.mac = snapshot.known.mac.text().toStdString();
    kelvmetrics::SwitchInfo info = readings.info.value_or(kelvmetrics::SwitchInfo{});
    info.name = snapshot.known.name.toStdString();
    info.chipId = snapshot.known.chipId;
    info.vendorId = snapshot.known.vendorId;
    readings.info = info;
    return readings;
}

std::string probeExposition(const SwitchSnapshot *snapshot, const kelvmetrics::FamilyChoice &modules,
                            std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point started) {
    std::vector<prometheus::MetricFamily> families;
    std::optional<double> age;
    if (snapshot) {
        families = kelvmetrics::switchFamilies({readingsOf(*snapshot)}, modules);
        if (snapshot->readAt)
            age = secondsBetween(*snapshot->readAt, now);
    }
    const bool success = snapshot && snapshot->lastPollComplete;
    const auto probe =
        kelvmetrics::probeFamilies(success, secondsBetween(started, std::chrono::steady_clock::now()), age);
    families.insert(families.end(), probe.begin(), probe.end());
    return kelvmetrics::exposition(families);
}

std::string serviceDiscoveryJson(const std::vector<std::shared_ptr<const SwitchSnapshot>> &snapshots,
                                 const std::string &exporterHost) {
    QJsonArray groups;
    for (const auto &snapshot : snapshots) {
        const KnownSwitch &known = snapshot->known;
        QJsonObject labels{{QStringLiteral("name"), known.name},
                           {QStringLiteral("chip"), hexText(std::uint32_t(known.chipId))},
                           {QStringLiteral("vendor"), hexText(std::uint32_t(known.vendorId))}};
        if (!exporterHost.empty())
            labels.insert(QStringLiteral("__meta_kelv_exporter"), QString::fromStdString(exporterHost));
        groups.append(
            QJsonObject{{QStringLiteral("targets"), QJsonArray{known.mac.text()}}, {QStringLiteral("labels"), labels}});
    }
    return QJsonDocument(groups).toJson(QJsonDocument::Compact).toStdString();
}

std::string landingPage(const std::vector<std::shared_ptr<const SwitchSnapshot>> &snapshots,
                        const QList<DiscoveredLink> &links, std::chrono::steady_clock::time_point now) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kelv exporter</title></head><body>\n"
        "<h1>kelv exporter</h1>\n<p><a href=\"/metrics\">/metrics</a> (the exporter's own metrics), "
        "<a href=\"/sd\">/sd</a> (HTTP service discovery), /probe?target=MAC&amp;module=counters,ports,status "
        "(one switch)</p>\n<h2>Switches</h2>\n<table border=\"1\"><tr><th>MAC</th><th>Name</th><th>Chip</th>"
        "<th>Vendor</th><th>Readings</th><th>Last poll</th></tr>\n");
    for (const auto &snapshot : snapshots) {
        const KnownSwitch &known = snapshot->known;
        const QString mac = known.mac.text();
        const QString age = snapshot->readAt
                                ? QStringLiteral("%1 s old").arg(secondsBetween(*snapshot->readAt, now), 0, 'f', 1)
                                : QStringLiteral("none");
        html += QStringLiteral("<tr><td><a href=\"/probe?target=%1\">%1</a></td><td>%2</td><td>%3</td><td>%4</td>"
                               "<td>%5</td><td>%6</td></tr>\n")
                    .arg(mac, escapedHtml(known.name), hexText(std::uint32_t(known.chipId)),
                         hexText(std::uint32_t(known.vendorId)), age,
                         snapshot->lastPollComplete ? QStringLiteral("complete") : escapedHtml(snapshot->lastError));
    }
    html += QStringLiteral("</table>\n<h2>Links</h2>\n<table border=\"1\"><tr><th>Down link</th><th>Port</th>"
                           "<th>Up link</th><th>Port</th></tr>\n");
    for (const DiscoveredLink &link : links)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(link.down.text())
                    .arg(userPortNumber(link.down, link.downPort))
                    .arg(link.up.text())
                    .arg(userPortNumber(link.up, link.upPort));
    html += QStringLiteral("</table>\n</body></html>\n");
    return html.toStdString();
}
