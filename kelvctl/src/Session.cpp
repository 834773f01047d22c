/*
 * Sets up one run and gives the commands a resolved switch, an open adapter and register access
 * through the run's ToolLibrary. The constructor builds that library first, then checks the
 * settings file, and only then starts the program core on it. A command resolves its switch, opens
 * the adapter, takes registers from registersOf and calls requireNoFailure after its operations,
 * which turns the failure stored for that switch into the end of the run.
 */
#include "Session.h"

#include "ExitCode.h"

#include "core/base/Clock.h"
#include "core/files/Settings.h"
#include "core/program/DiscoveryHello.h"
#include "core/program/ProgramStart.h"
#include "core/switch/SwitchAccess.h"

#include <QDir>

namespace {

ToolLibrary::Policy policyOf(const Invocation &invocation, Output &output) {
    ToolLibrary::Policy policy;
    policy.retries = invocation.timeoutRetries;
    // Without a key file `policy.key` stays unset and callers' own keys pass through. Unset is not
    // the same as a key of 0, which would replace them all.
    if (!invocation.keyFile.isEmpty()) {
        const KeyFile keyFile = readKeyFile(invocation.keyFile);
        if (!keyFile.warning.isEmpty())
            output.warning(keyFile.warning);
        policy.key = keyFile.key;
    }
    return policy;
}

// The value is held as an int and shown through an unsigned cast, so -1 appears as the 32-bit
// pattern 0xFFFFFFFF.
QString operationText(const RegisterError &error) {
    return error.op == RegisterOp::Read
               ? QStringLiteral("reading register %1 got no answer").arg(registerText(error.reg))
               : QStringLiteral("writing %1 to register %2 failed")
                     .arg(hexText(std::uint32_t(error.value)), registerText(error.reg));
}

} // namespace

QString captureRightHint() {
    return QStringLiteral("capturing needs root or the capability CAP_NET_RAW: %1; a kelvctl of a build gets it once "
                          "with: sudo setcap cap_net_raw+ep \"$(command -v kelvctl)\"")
        .arg(captureGroupAdvice(QStringLiteral("kelvctl")));
}

Session::Session(const Invocation &invocation, Output &output, SwitchLibrary &library)
    : invocation_(invocation), output_(output),
      library_(std::make_unique<ToolLibrary>(policyOf(invocation, output), library)) {
    QString settingsPath = invocation.settingsPath;
    if (!settingsPath.isEmpty()) {
        // Made absolute first, so that the check below, its message and startProgram all use the
        // same path. An empty path is passed on as it is.
        settingsPath = QDir::current().absoluteFilePath(settingsPath);
        const IniFile file(settingsPath);
        // Only a file that exists but cannot be read ends the run; a path with no file behind it
        // is accepted.
        if (file.exists() && !file.readProblem().isEmpty())
            failWith(ExitBadInput,
                     QStringLiteral("cannot read the settings file %1: %2").arg(settingsPath, file.readProblem()));
    }
    startProgram(QDir::currentPath(), settingsPath, runsInstalled(), *library_);
    // A wait of a second or more (hello replies, a switch taking new port
    // settings) is shown on a terminal.
    setWaitDisplayFactory([&output](const QString &what, Clock::Duration duration) {
        // The progress display ends when the returned object is destroyed, so its lifetime marks
        // the length of the wait.
        struct Shown : WaitDisplay {
            explicit Shown(Output &o) : output(o) {}
            ~Shown() override { output.endProgress(); }
            Output &output;
        };
        // The duration counts milliseconds: 1500 is shown as 1.5 s.
        output.status(QStringLiteral("waiting %1 s for %2").arg(duration.count() / 1000.0).arg(what));
        return std::make_unique<Shown>(output);
    });
}

Session::~Session() { setWaitDisplayFactory({}); }

IniFile::Snapshot Session::settings() const { return settingsFile().snapshot(); }

SwitchTarget Session::namedSwitch() const {
    return resolveSwitch(invocation_.switchText, settings(), AppPaths::settingsFilePath());
}

SwitchTarget Session::targetOf(const MacAddress &mac) const { return {mac, settingsNameOf(mac, settings())}; }

void Session::openAdapter() {
    SwitchLibrary &library = *library_;
    const QStringList names = library.adapterNames();
    // Index 0 stands for the case with no name given and exactly one adapter offered; the branches
    // below throw for none or several. A given name that is not offered counts as bad input even
    // when the list is empty.
    qsizetype index = 0;
    if (!invocation_.interfaceName.isEmpty()) {
        index = names.indexOf(invocation_.interfaceName);
        if (index < 0)
            failWith(ExitBadInput,
                     QStringLiteral("the library offers no adapter \"%1\" (it offers: %2)")
                         .arg(invocation_.interfaceName,
                              names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    } else if (names.isEmpty()) {
        failWith(ExitNoAdapter, QStringLiteral("the library offers no adapter; ") + captureRightHint());
    } else if (names.size() > 1) {
        failWith(ExitBadInput, QStringLiteral("the library offers several adapters (%1); choose one with -i NAME")
                                   .arg(names.join(QStringLiteral(", "))));
    }
    // Comes after the checks above, so a wrong adapter name is refused even when an adapter is
    // already open.
    if (library.isAdapterOpen())
        return; // opened before in this process (runs in-process, the benchmark)
    const AdapterOpenError error = library.openAdapter(int(index));
    const QString name = names[index];
    switch (error) {
    case AdapterOpenError::None: return;
    case AdapterOpenError::NoCaptureRight:
        failWith(ExitNoAdapter, QStringLiteral("cannot open adapter %1: this process may not capture frames; %2")
                                    .arg(name, captureRightHint()));
    // These share the general message after the switch, which points to the library's own reason
    // instead of giving one.
    case AdapterOpenError::AlreadyOpen:
    case AdapterOpenError::NoSuchAdapter:
    case AdapterOpenError::CannotOpen: break;
    }
    failWith(ExitNoAdapter, QStringLiteral("cannot open adapter %1 for capture or read its address (%2); %3")
                                .arg(name,
                                     invocation_.verbose ? QStringLiteral("the library's reason is above")
                                                         : QStringLiteral("--verbose shows the library's reason"),
                                     captureRightHint()));
}

QList<SwitchTarget> Session::discoverNetwork() {
    sendDiscoveryHellos(*library_);
    programClock().wait(std::chrono::seconds(invocation_.waitSeconds), QStringLiteral("hello replies"));
    // One snapshot, taken after the wait, names every switch found, so a settings change during
    // the loop cannot mix old and new names.
    const IniFile::Snapshot names = settings();
    QList<SwitchTarget> found;
    for (const DiscoveredSwitch &sw : library_->switches())
        found.append({sw.mac, settingsNameOf(sw.mac, names)});
    return found;
}

// The key from the settings file is only a proposal: ToolLibrary::registers replaces it when the
// run has a key file.
std::unique_ptr<SwitchRegisters> Session::registersOf(const MacAddress &mac) {
    return library_->registers({mac, authKeyOf(mac.text())});
}

Session::NamedSwitch Session::openNamedSwitch() {
    const SwitchTarget target = namedSwitch();
    openAdapter();
    auto registers = registersOf(target.mac);
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    // `layout` may be dereferenced only after this check, since a failed read leaves it without a
    // value.
    requireNoFailure(target);
    return {target, std::move(registers), *layout};
}

QString Session::failureText(const SwitchTarget &target, const RegisterError &error) {
    return QStringLiteral("switch %1: %2").arg(target.describe(), operationText(error));
}

// Looks at the whole run, not just the last operation: a failure noted earlier on the same switch
// is thrown here too, with the register it happened on.
void Session::requireNoFailure(const SwitchTarget &target) {
    if (const auto failure = library_->failureOf(target.mac))
        failOn(target, ExitSwitchFailed, failureText(target, *failure), *failure);
}
