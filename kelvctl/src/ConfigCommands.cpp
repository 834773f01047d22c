// kelvctl config save, load and diff: configuration files through the
// program's own sections (configSections()), so a file saved by either
// is read by both, and a section the program gains joins these commands.
#include "Command.h"
#include "CommandTexts.h"
#include "ConfigCommands.h"
#include "ConfigDiff.h"
#include "ConfigView.h"
#include "Concurrent.h"
#include "ExitCode.h"
#include "Result.h"
#include "Session.h"

#include "core/base/Clock.h"
#include "core/program/ConfigFiles.h"
#include "core/program/SavedPortLayout.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/WriteConfirmation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <vector>

namespace {

QString absolute(const QString &path) { return QDir::current().absoluteFilePath(path); }

// A file the configuration can be saved to: in a folder that exists, and
// not a folder itself.
QString fileToSave(const QString &path) {
    const QFileInfo info(absolute(path));
    if (!info.dir().exists())
        failWith(ExitBadInput, QStringLiteral("the folder of %1 does not exist").arg(info.filePath()));
    if (info.exists() && !info.isFile())
        failWith(ExitBadInput, QStringLiteral("%1 is no regular file").arg(info.filePath()));
    return info.filePath();
}

// A configuration file that can be read.
QString fileToLoad(const QString &path) {
    const QString file = absolute(path);
    const QString problem = IniFile(file).readProblem();
    if (!problem.isEmpty())
        failWith(ExitBadInput, QStringLiteral("cannot read the configuration file %1: %2").arg(file, problem));
    return file;
}

SavedConfiguration saveOne(Session &session, const SwitchTarget &target, const QString &path) {
    const auto registers = session.registersOf(target.mac);
    const ConfigFiles::SaveResult saved = ConfigFiles::saveSwitchConfig(*registers, path);
    SavedConfiguration result{target, path, {}};
    if (const auto failure = session.library().failureOf(target.mac))
        result.error = Session::failureText(target, *failure);
    else if (!saved.problem.isEmpty())
        result.error = QStringLiteral("cannot write %1: %2").arg(path, saved.problem);
    return result;
}

int reportSaved(Session &session, const QList<SavedConfiguration> &saved) {
    ResultTable files{QStringLiteral("files"),
                      {{QStringLiteral("switch"), QString()},
                       {QStringLiteral("file"), QString()},
                       {QStringLiteral("error"), QString()}},
                      {}};
    Result result;
    for (const SavedConfiguration &one : saved) {
        files.rows.append({{switchJson(one.target), QString()},
                           one.path,
                           {one.error.isEmpty() ? QJsonValue() : QJsonValue(one.error), QString()}});
        if (one.error.isEmpty())
            result.line(QStringLiteral("saved %1 to %2").arg(one.target.describe(), one.path));
    }
    session.write(result.table(files));
    bool failed = false;
    for (const SavedConfiguration &one : saved)
        if (!one.error.isEmpty()) {
            session.output().error(one.error);
            failed = true;
        }
    return failed ? ExitSwitchFailed : ExitDone;
}

} // namespace

QList<SavedConfiguration> saveConfigurations(Session &session, const QList<SwitchTarget> &switches,
                                             const QString &folder) {
    std::vector<SavedConfiguration> saved(size_t(switches.size()));
    runConcurrently(
        int(switches.size()), ConcurrentSwitches,
        [&](int i) {
            const SwitchTarget &target = switches[i];
            saved[size_t(i)] = saveOne(session, target, QDir(folder).filePath(target.mac.configFileName()));
        },
        [&](int done) { session.output().progress(QStringLiteral("saving"), done, int(switches.size())); });
    return {saved.begin(), saved.end()};
}

namespace {

class ConfigSaveCommand : public Command {
public:
    ConfigSaveCommand() {
        words = {QStringLiteral("config"), QStringLiteral("save")};
        summary = QStringLiteral("saves a switch's configuration into a configuration file");
        arguments = {SwitchArgument,
                     {QStringLiteral("FILE"), QStringLiteral("The configuration file; an existing one keeps the keys "
                                                             "not saved.")}};
        allArguments = {{QStringLiteral("FOLDER"), QStringLiteral("With --all: one file per switch, named as the "
                                                                  "program names them (0A_1B_2C_3D_4E_5F.kcf).")}};
        options = {Option::All, Option::Wait};
    }

    int run(Session &session) const override {
        const Invocation &invocation = session.invocation();
        if (!invocation.all) {
            const SwitchTarget target = session.namedSwitch();
            const QString path = fileToSave(invocation.path);
            session.openAdapter();
            return reportSaved(session, {saveOne(session, target, path)});
        }
        const QString folder = absolute(invocation.path);
        if (!QDir().mkpath(folder))
            failWith(ExitBadInput, QStringLiteral("cannot create the folder %1").arg(folder));
        session.openAdapter();
        const QList<SwitchTarget> found = session.discoverNetwork();
        if (found.isEmpty())
            failWith(ExitSwitchFailed,
                     QStringLiteral("no switch answered a hello within %1 s").arg(invocation.waitSeconds));
        return reportSaved(session, saveConfigurations(session, found, folder));
    }
};

} // namespace

const Command &configSaveCommand() {
    static const ConfigSaveCommand command;
    return command;
}

namespace {

// The registers a load writes to, every write confirmed. A write the switch
// still does not show after its attempts is noted and the load goes on, so
// that the run reports every register it could not confirm; a switch that
// stops answering ends the load as any failure does.
class ConfirmedLoadRegisters : public SwitchRegisters {
public:
    struct Unconfirmed {
        int reg;
        int value;
        int readBack;
    };

    explicit ConfirmedLoadRegisters(SwitchRegisters &inner) : SwitchRegisters(inner.identity()), inner_(inner) {}
    RegisterValue read(int reg) override { return inner_.read(reg); }
    RegisterStatus write(int reg, int value) override {
        const ConfirmedWrite written = writeConfirmed(inner_, reg, value);
        if (written.error && written.readBack) {
            unconfirmed.append({reg, value, *written.readBack});
            return registerDone();
        }
        if (written.error)
            return *written.error;
        return registerDone();
    }
    RegisterStatus send(int reg, int value) override { return inner_.send(reg, value); }

    QList<Unconfirmed> unconfirmed;

private:
    SwitchRegisters &inner_;
};

QJsonValue layoutJson(const std::optional<PortLayout> &layout) {
    if (!layout)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("portCount"), layout->portCount}, {QStringLiteral("portMap"), layout->variant}};
}

QJsonArray changesJson(const QList<RecordingRegisters::Change> &changes) {
    QJsonArray list;
    for (const RecordingRegisters::Change &change : changes)
        list.append(QJsonObject{{QStringLiteral("register"), registerText(change.reg)},
                                {QStringLiteral("old"),
                                 change.oldValue ? QJsonValue(double(std::uint32_t(*change.oldValue))) : QJsonValue()},
                                {QStringLiteral("new"), double(std::uint32_t(change.newValue))}});
    return list;
}

QJsonArray settingsJson(const QList<SettingChange> &changes) {
    QJsonArray list;
    for (const SettingChange &change : changes)
        list.append(
            QJsonObject{{QStringLiteral("section"), change.setting.section},
                        {QStringLiteral("subject"), change.setting.subject},
                        {QStringLiteral("port"), change.setting.port ? QJsonValue(*change.setting.port) : QJsonValue()},
                        {QStringLiteral("setting"), change.setting.setting},
                        {QStringLiteral("old"), change.setting.text},
                        {QStringLiteral("new"), change.newText}});
    return list;
}

// The mismatch as kelvctl tells it: "the file ... would land on other ports."
QString mismatchText(const PortLayoutMismatch &mismatch, const SwitchTarget &target) {
    QString text = portLayoutMismatchText(mismatch, target.describe());
    text[0] = text[0].toLower();
    return text;
}

} // namespace

namespace {

class ConfigLoadCommand : public Command {
public:
    ConfigLoadCommand() {
        words = {QStringLiteral("config"), QStringLiteral("load")};
        summary = QStringLiteral("loads a configuration file into a switch; a file saved from a switch of another "
                                 "port layout only with --any-layout");
        details = QStringLiteral("The file's [Port Layout] section names the port count and port map of the "
                                 "switch it was saved from; a file of another layout is refused, with both layouts "
                                 "named and nothing written (exit status 2), as its port settings, VLAN members and "
                                 "trunk groups would land on other ports.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("The configuration file.")}, SwitchArgument};
        options = {Option::AnyLayout, Option::OnlyDiffering};
    }

    int run(Session &session) const override {
        const Invocation &invocation = session.invocation();
        const QString path = fileToLoad(invocation.path);
        const SwitchTarget target = session.namedSwitch();
        session.openAdapter();
        const auto registers = session.registersOf(target.mac);
        const IniFile file(path);
        const RegisterResult<std::optional<PortLayoutMismatch>> mismatch = findPortLayoutMismatch(*registers, file);
        session.requireNoFailure(target);
        if (*mismatch && !invocation.anyLayout)
            failOn(target, ExitBadInput,
                   QStringLiteral("%1: %2 Nothing was written; --any-layout loads it as it is.")
                       .arg(path, mismatchText(**mismatch, target)));
        ConfirmedLoadRegisters confirmed(*registers);
        const QList<RecordingRegisters::Change> written =
            loadConfigFile(confirmed, file, programClock(), invocation.onlyDiffering);
        session.requireNoFailure(target);

        QJsonArray unconfirmed;
        for (const ConfirmedLoadRegisters::Unconfirmed &write : confirmed.unconfirmed) {
            unconfirmed.append(QJsonObject{{QStringLiteral("register"), registerText(write.reg)},
                                           {QStringLiteral("value"), double(std::uint32_t(write.value))},
                                           {QStringLiteral("readBack"), double(std::uint32_t(write.readBack))}});
            session.output().error(
                unconfirmedWriteText(target, write.reg, std::uint32_t(write.readBack), std::uint32_t(write.value)));
        }
        QString text = QStringLiteral("loaded %1 into %2").arg(path, target.describe());
        if (invocation.onlyDiffering)
            text += QStringLiteral(": %1 of its registers differed and were written").arg(written.size());
        if (!confirmed.unconfirmed.isEmpty())
            text += QStringLiteral("; %1 registers not confirmed").arg(confirmed.unconfirmed.size());
        session.write(Result()
                          .field(QStringLiteral("switch"), switchJson(target))
                          .field(QStringLiteral("file"), path)
                          .field(QStringLiteral("onlyDiffering"), invocation.onlyDiffering)
                          .field(QStringLiteral("written"), changesJson(written))
                          .field(QStringLiteral("unconfirmed"), unconfirmed)
                          .line(text));
        return confirmed.unconfirmed.isEmpty() ? ExitDone : ExitSwitchFailed;
    }
};

class ConfigDiffCommand : public Command {
public:
    ConfigDiffCommand() {
        words = {QStringLiteral("config"), QStringLiteral("diff")};
        summary = QStringLiteral("what loading the file would change, in the pages' terms (ports, VLAN members, "
                                 "trunk groups, options) and by register, old and new, and whether the file comes "
                                 "from another port layout; writes nothing");
        details = QStringLiteral("A register that is only written (the reset control register 0x0000) is not "
                                 "compared.");
        arguments = {{QStringLiteral("FILE"), QStringLiteral("The configuration file.")}, SwitchArgument};
    }

    int run(Session &session) const override {
        const QString path = fileToLoad(session.invocation().path);
        const SwitchTarget target = session.namedSwitch();
        session.openAdapter();
        const auto registers = session.registersOf(target.mac);
        // Each register is read once: the views before and after the load read
        // what the diff read.
        RecordingRegisters switchValues(*registers);
        const RegisterResult<PortLayout> layout = readPortLayout(switchValues);
        session.requireNoFailure(target);
        const IniFile file(path);
        const std::optional<PortLayout> fileLayout = SavedPortLayout::of(file);
        const QList<ShownSetting> before = readShownSettings(switchValues, *layout);
        QList<ShownSetting> after;
        const ConfigDiff diff = diffConfigFile(
            switchValues, file, [&](SwitchRegisters &loaded) { after = readShownSettings(loaded, *layout); });
        session.requireNoFailure(target);
        const QList<SettingChange> settings = settingChanges(before, after);
        const bool otherLayout = fileLayout && *fileLayout != *layout;

        Result result;
        result.field(QStringLiteral("switch"), switchJson(target))
            .field(QStringLiteral("file"), path)
            .field(QStringLiteral("layout"), QJsonObject{{QStringLiteral("file"), layoutJson(fileLayout)},
                                                         {QStringLiteral("switch"), layoutJson(*layout)},
                                                         {QStringLiteral("differs"), otherLayout}})
            .field(QStringLiteral("settings"), settingsJson(settings))
            .field(QStringLiteral("changes"), changesJson(diff.changes));
        if (otherLayout)
            result.line(QStringLiteral("note: %1\n").arg(mismatchText({*fileLayout, *layout}, target)));
        if (diff.changes.isEmpty()) {
            session.write(
                result.line(QStringLiteral("loading %1 would change no register of %2").arg(path, target.describe())));
            return ExitDone;
        }
        ResultTable settingRows{QString(),
                                {{QString(), QStringLiteral("Section")},
                                 {QString(), QStringLiteral("Subject")},
                                 {QString(), QStringLiteral("Setting")},
                                 {QString(), QStringLiteral("Old")},
                                 {QString(), QStringLiteral("New")}},
                                {}};
        for (const SettingChange &change : settings)
            settingRows.rows.append({change.setting.section, change.setting.subject, change.setting.setting,
                                     change.setting.text, change.newText});
        if (!settingRows.rows.isEmpty())
            result.table(settingRows).text(QStringLiteral("\n"));
        ResultTable rows{QString(),
                         {{QString(), QStringLiteral("Register")},
                          {QString(), QStringLiteral("Old")},
                          {QString(), QStringLiteral("New")}},
                         {}};
        for (const RecordingRegisters::Change &change : diff.changes)
            rows.rows.append({registerText(change.reg), hexText(std::uint32_t(change.oldValue.value_or(0))),
                              hexText(std::uint32_t(change.newValue))});
        session.write(result.table(rows));
        return ExitDone;
    }
};

} // namespace

const Command &configLoadCommand() {
    static const ConfigLoadCommand command;
    return command;
}

const Command &configDiffCommand() {
    static const ConfigDiffCommand command;
    return command;
}
