// kelvctl interfaces: the adapters the library offers, with what the system
// tells about each. Opens nothing.
#include "Command.h"
#include "Result.h"
#include "Session.h"

#include "core/switch/AdapterInfo.h"

namespace {

QJsonValue textOrNull(const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

class InterfacesCommand : public Command {
public:
    InterfacesCommand() {
        words = {QStringLiteral("interfaces")};
        summary = QStringLiteral("the adapters the library offers");
    }

    int run(Session &session) const override {
        const QStringList names = session.library().adapterNames();
        ResultTable table{QStringLiteral("interfaces"),
                          {{QStringLiteral("index"), QStringLiteral("Index")},
                           {QStringLiteral("name"), QStringLiteral("Name")},
                           {QStringLiteral("mac"), QStringLiteral("MAC Address")},
                           {QStringLiteral("link"), QStringLiteral("Link")}},
                          {}};
        for (qsizetype i = 0; i < names.size(); ++i) {
            const AdapterInfo info = readAdapterInfo(names[i]);
            table.rows.append({{int(i), QString::number(i)},
                               names[i],
                               {textOrNull(info.mac), info.mac},
                               {textOrNull(info.link), info.link}});
        }
        session.write(Result().table(table));
        if (names.isEmpty())
            session.output().warning(QStringLiteral("the library offers no adapter; ") + captureRightHint());
        return 0;
    }
};

} // namespace

const Command &interfacesCommand() {
    static const InterfacesCommand command;
    return command;
}
