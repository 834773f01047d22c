#include "core/switch/AdapterInfo.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {
QString firstLine(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine(64)).trimmed();
}

QString linkText(const QString &operstate, const QString &carrier) {
    if (operstate == QLatin1String("up"))
        return QStringLiteral("link up");
    if (operstate == QLatin1String("down") || operstate == QLatin1String("lowerlayerdown"))
        return QStringLiteral("link down");
    // "unknown" (many virtual adapters): the carrier tells, when readable.
    if (carrier == QLatin1String("1"))
        return QStringLiteral("link up");
    if (carrier == QLatin1String("0"))
        return QStringLiteral("link down");
    return {};
}
} // namespace

AdapterInfo readAdapterInfo(const QString &name, const QString &sysClassNet) {
    // A name with a slash or "." / ".." would leave the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QDir adapter(QDir(sysClassNet).filePath(name));
    if (!adapter.exists())
        return {};
    AdapterInfo info;
    info.mac = firstLine(adapter.filePath(QStringLiteral("address"))).toUpper();
    info.link = linkText(firstLine(adapter.filePath(QStringLiteral("operstate"))),
                         firstLine(adapter.filePath(QStringLiteral("carrier"))));
    return info;
}

QString adapterDisplayText(const QString &name, const AdapterInfo &info) {
    QStringList details;
    if (!info.mac.isEmpty())
        details << info.mac;
    if (!info.link.isEmpty())
        details << info.link;
    return details.isEmpty() ? name
                             : name + QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
}
