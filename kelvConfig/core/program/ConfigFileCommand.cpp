#include "core/program/ConfigFileCommand.h"

#include "core/files/IniFile.h"

#include <QDir>

namespace ConfigFileCommand {
namespace {

QString clockTime(const QTime &at) { return at.toString(QStringLiteral("HH:mm")); }

} // namespace

QString savingText(const QString &switchName) { return QStringLiteral("Saving configuration of %1").arg(switchName); }

SaveOutcome saveOutcome(const ConfigFiles::SaveResult &saved, const QString &switchName, bool discovered,
                        const QTime &at) {
    const QString path = QDir::toNativeSeparators(saved.path);
    if (!saved.problem.isEmpty())
        return {QStringLiteral("Saving configuration of %1 failed").arg(switchName), false,
                QStringLiteral("The configuration of %1 was not saved: %2 cannot be written (%3).")
                    .arg(switchName, path, saved.problem)};
    if (discovered)
        return {QStringLiteral("Configuration of %1 saved to %2 at %3").arg(switchName, path, clockTime(at)), true, {}};
    return {QStringLiteral("No switch is discovered: nothing was saved to %1").arg(path), false, {}};
}

QString unreadableFileText(const QString &path) {
    if (IniFile(path).readProblem().isEmpty())
        return {};
    return QStringLiteral("file %1 not exist!!").arg(path);
}

QString layoutMismatchQuestion(const PortLayoutMismatch &mismatch, const MacAddress &target,
                               const QString &targetName) {
    const QString named =
        targetName == target.text() ? targetName : QStringLiteral("%1 (%2)").arg(targetName, target.text());
    return portLayoutMismatchText(mismatch, named) + QStringLiteral(" Load it anyway?");
}

QString layoutMismatchDetail(const QString &path) {
    return QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path));
}

QString loadingText(const QString &targetName) {
    return QStringLiteral("Loading configuration into %1").arg(targetName);
}

QString loadedText(bool loaded, const QString &path, const QString &targetName, const QTime &at) {
    return (loaded ? QStringLiteral("Configuration %1 loaded into %2 at %3")
                   : QStringLiteral("Loading configuration %1 into %2 failed at %3"))
        .arg(QDir::toNativeSeparators(path), targetName, clockTime(at));
}

} // namespace ConfigFileCommand
