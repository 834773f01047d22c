// kelvctl interfaces: the adapters the library offers, with what the system
// tells about each. Opens nothing.
#include "Commands.h"
#include "Session.h"

#include "core/switch/AdapterInfo.h"
#include "core/switch/SwitchLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonValue textOrNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }
} // namespace

int runInterfaces(Session &session) {
    const QStringList names = switchLibrary().adapterNames();
    QList<QStringList> rows;
    QJsonArray list;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const AdapterInfo info = readAdapterInfo(names[i]);
        rows.append({QString::number(i), names[i], info.mac, info.link});
        list.append(QJsonObject{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("name"), names[i]},
                                {QStringLiteral("mac"), textOrNull(info.mac)},
                                {QStringLiteral("link"), textOrNull(info.link)}});
    }
    Output &output = session.output();
    if (session.invocation().json)
        output.writeJson(QJsonDocument(QJsonObject{{QStringLiteral("interfaces"), list}}));
    else
        output.write(textTable(
            {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("MAC Address"), QStringLiteral("Link")},
            rows, output));
    if (names.isEmpty())
        output.warning(QStringLiteral("the library offers no adapter; ") + captureRightHint());
    return 0;
}
