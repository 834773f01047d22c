/*
 * Resolves where the program's files live and answers typed lookups in the settings file. The
 * paths rest on three file-level strings and folders set at start-up: the working directory first,
 * then the file locations, and optionally a named settings file that overrides both. Each lookup
 * goes through settingsFile(), which builds an IniFile from the path valid at that moment, so a
 * path changed later affects the next call. Lookups that take a snapshot let a caller answer
 * several questions from one state of the file.
 */
#include "core/files/Settings.h"

#include "core/switch/SwitchIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>

namespace {
QString g_workingDirectory;
AppPaths::FileLocations g_locations;
QString g_settingsFilePath; // empty: kelv.ini in the files folder
// Atomic, so a thread may read the key while another sets it; until setDefaultAuthKey runs,
// lookups fall back to the library's own default.
std::atomic<int> g_defaultAuthKey{LibraryDefaultAuthKey};
} // namespace

QString AppPaths::workingDirectoryFrom(const QString &currentDirectory) {
    QString directory = currentDirectory.left(1024);
    // The root becomes an empty string, so joining it with "/" and a file name gives "/kelv.ini"
    // and not "//kelv.ini".
    if (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    return directory;
}

void AppPaths::setWorkingDirectory(const QString &directory) {
    g_workingDirectory = directory;
    // Clears the locations, so setFileLocations must come after this call or its effect is lost.
    g_locations = {};
}

QString AppPaths::workingDirectory() { return g_workingDirectory; }

QString AppPaths::inWorkingDirectory(const QString &fileName) {
    return g_workingDirectory + QLatin1Char('/') + fileName;
}

QString AppPaths::userConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kelv");
}

QString AppPaths::userDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder can be configured without existing on disk; the home folder then takes
    // its place.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

AppPaths::FileLocations AppPaths::chooseFileLocations(const QString &workingDirectory, bool installed) {
    if (!installed)
        return {};
    const bool workingDirectoryHasSettings =
        QFileInfo::exists(workingDirectory + QLatin1Char('/') + QStringLiteral("kelv.ini"));
    // An empty first folder makes filesFolder() fall back to the working directory. The dialog
    // folder is set either way.
    return {workingDirectoryHasSettings ? QString() : userConfigFolder(), userDocumentsFolder()};
}

void AppPaths::setFileLocations(const FileLocations &locations) { g_locations = locations; }

QString AppPaths::filesFolder() {
    return g_locations.filesFolder.isEmpty() ? g_workingDirectory : g_locations.filesFolder;
}

QString AppPaths::inFilesFolder(const QString &fileName) { return filesFolder() + QLatin1Char('/') + fileName; }

QString AppPaths::dialogFolder() {
    return g_locations.dialogFolder.isEmpty() ? g_workingDirectory : g_locations.dialogFolder;
}

QString AppPaths::openDialogStart(const QString &previousChoice) {
    // Takes the raw field and not dialogFolder(), which would turn an empty value into the working
    // directory.
    return previousChoice.isEmpty() ? g_locations.dialogFolder : previousChoice;
}

bool AppPaths::makePrivateFolder(const QString &folder) {
    // Cleaning drops a trailing slash; with it, path() would return the folder itself and not its
    // parent.
    const QString path = QDir::cleanPath(folder);
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // Parents are made first: for /a/b/c with only /a present, /a/b is created, then /a/b/c. A
    // path that is its own parent ends the recursion.
    if (parent == path || !makePrivateFolder(parent))
        return false;
    // mkdir also fails when another process has just created the folder, so the second check
    // counts that as success. Folders that already existed keep their permissions.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

QString AppPaths::settingsFilePath() {
    return g_settingsFilePath.isEmpty() ? inFilesFolder(QStringLiteral("kelv.ini")) : g_settingsFilePath;
}

void AppPaths::setSettingsFilePath(const QString &path) { g_settingsFilePath = path; }

QString AppPaths::macLogPath() { return inFilesFolder(QStringLiteral("maclog.ini")); }

IniFile settingsFile() { return IniFile(AppPaths::settingsFilePath()); }

int defaultAuthKey() { return g_defaultAuthKey.load(); }

void setDefaultAuthKey(int key) { g_defaultAuthKey.store(key); }

// Takes a fresh snapshot per call; to look up several switches consistently, pass one snapshot to
// the other overload.
int authKeyOf(const QString &macText) { return authKeyOf(macText, settingsFile().snapshot()); }

int authKeyOf(const QString &macText, const IniFile::Snapshot &settings) {
    return settings.readInt(Ini::Auth, macText, defaultAuthKey());
}

QString switchName(const QString &macText) { return switchName(macText, settingsFile().snapshot()); }

QString switchName(const QString &macText, const IniFile::Snapshot &settings) {
    return settings.readString(Ini::System, macText, Ini::NoName);
}

QString generatedSwitchName(int number) { return QStringLiteral("SWITCH%1").arg(number); }

QString switchNameOrGenerate(const QString &macText, int number) {
    QString name = switchName(macText);
    if (name != Ini::NoName)
        return name;
    name = generatedSwitchName(number);
    // Stored at once, so later lookups give the same name even when called with another number.
    settingsFile().writeString(Ini::System, macText, name);
    return name;
}

QString scriptUnlockCode() {
    return settingsFile().readString(Ini::Application, Ini::ScriptUnlockKey, Ini::DefaultScriptUnlockCode);
}

StartupSettings readStartupSettings(const IniFile &settings) {
    StartupSettings s;
    s.counterInterval = settings.readInt(Ini::Interval, Ini::CounterKey, 20);
    s.helloInterval = settings.readInt(Ini::Interval, Ini::HelloKey, 100);
    s.resetEventMode = settings.readInt(Ini::System, Ini::ResetEventKey, 0);
    // The mask keeps the key within the 0 to 0xFFFF that isValidAuthKey accepts: 65537 becomes 1.
    // The value takes effect only once it is handed to setDefaultAuthKey.
    s.defaultAuthKey = settings.readInt(Ini::Application, Ini::DefaultAuthKeyKey, LibraryDefaultAuthKey) & 0xFFFF;
    return s;
}

QSize savedWindowSize() {
    const IniFile settings = settingsFile();
    const QSize size(settings.readInt(Ini::Window, Ini::WidthKey, 0), settings.readInt(Ini::Window, Ini::HeightKey, 0));
    // A missing key reads as 0, so one absent or non-positive side makes the whole size count as
    // unsaved.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

void saveWindowSize(const QSize &size) {
    // Both in one rewrite: never the width of one size with the height of another.
    settingsFile().writeStrings({{Ini::Window, Ini::WidthKey, QString::number(size.width())},
                                 {Ini::Window, Ini::HeightKey, QString::number(size.height())}});
}

QList<int> savedCounterSplit() {
    const QStringList parts =
        settingsFile().readString(Ini::Window, Ini::CounterSplitKey, QString()).split(QLatin1Char(','));
    QList<int> heights;
    for (const QString &part : parts) {
        bool ok = false;
        const int height = part.trimmed().toInt(&ok);
        // One bad part discards the whole value. An unsaved split also ends here, because
        // splitting an empty string yields one empty part, which is no number.
        if (!ok || height < 0)
            return {};
        heights.append(height);
    }
    // "300,200" gives {300, 200}, while "300" or "1,2,3" gives an empty list.
    return heights.size() == 2 ? heights : QList<int>{};
}

void saveCounterSplit(const QList<int> &heights) {
    QStringList parts;
    for (int height : heights)
        parts.append(QString::number(height));
    settingsFile().writeString(Ini::Window, Ini::CounterSplitKey, parts.join(QLatin1Char(',')));
}
