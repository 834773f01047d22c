#include "Exporter.h"

#include "ExporterOptions.h"
#include "HttpService.h"
#include "Inputs.h"
#include "ReadOnlyLibrary.h"
#include "SegmentDiscovery.h"
#include "SwitchPoller.h"
#include "WebConfig.h"

#include "ExitCode.h"
#include "Session.h"

#include "core/base/ProgramState.h"
#include "core/program/ProgramStart.h"
#include "core/switch/SwitchLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

enum ExporterExit { ExitStopped = 0, ExitUsage = 2, ExitAdapter = 3, ExitListen = 4 };

std::atomic<bool> g_stopRequested{false};
void onStopSignal(int) { g_stopRequested = true; }

void say(const QString &text) { std::fprintf(stderr, "kelv_exporter: %s\n", qPrintable(text)); }

// The adapter -i names, or the only one; the exit code when none can be opened.
std::optional<int> openAdapter(const QString &name) {
    SwitchLibrary &library = switchLibrary();
    const QStringList names = library.adapterNames();
    qsizetype index = 0;
    if (!name.isEmpty()) {
        index = names.indexOf(name);
        if (index < 0) {
            say(QStringLiteral("the library offers no adapter \"%1\" (it offers: %2)")
                    .arg(name, names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
            return ExitUsage;
        }
    } else if (names.size() != 1) {
        say(names.isEmpty() ? QStringLiteral("the library offers no adapter; ") + captureRightHint()
                            : QStringLiteral("the library offers several adapters (%1); choose one with -i NAME")
                                  .arg(names.join(QStringLiteral(", "))));
        return names.isEmpty() ? ExitAdapter : ExitUsage;
    }
    if (library.openAdapter(int(index)) != AdapterOpenError::None) {
        say(QStringLiteral("cannot open adapter %1 for capture; %2").arg(names[index], captureRightHint()));
        return ExitAdapter;
    }
    return std::nullopt;
}

double pollingLag(const SwitchPoller &poller) {
    const auto now = std::chrono::steady_clock::now();
    double oldest = 0;
    for (const auto &snapshot : poller.snapshots())
        if (snapshot->readAt)
            oldest = std::max(oldest, std::chrono::duration<double>(now - *snapshot->readAt).count());
    return std::max(0.0, oldest - std::chrono::duration<double>(poller.interval()).count());
}

} // namespace

int runExporter(const QStringList &arguments, int outputFd) {
    const auto parsed = parseExporterOptions(arguments);
    if (const auto *help = std::get_if<OptionsHelp>(&parsed)) {
        const QByteArray text = help->text.toUtf8();
        return ::write(outputFd, text.constData(), size_t(text.size())) < 0 ? ExitUsage : ExitStopped;
    }
    if (const auto *error = std::get_if<OptionsError>(&parsed)) {
        say(error->message + QStringLiteral(" (see --help)"));
        return ExitUsage;
    }
    const ExporterOptions &options = std::get<ExporterOptions>(parsed);

    std::optional<int> key;
    WebConfig webConfig;
    try {
        if (!options.keyFile.isEmpty()) {
            const KeyFile file = readKeyFile(options.keyFile);
            if (!file.warning.isEmpty())
                say(file.warning);
            key = file.key;
        }
    } catch (const CommandFailure &failure) {
        say(failure.message);
        return ExitUsage;
    }
    if (!options.webConfigFile.isEmpty()) {
        auto config = readWebConfig(options.webConfigFile.toStdString());
        if (const auto *problem = std::get_if<std::string>(&config)) {
            say(QString::fromStdString(*problem));
            return ExitUsage;
        }
        webConfig = std::get<WebConfig>(config);
    }

    ReadOnlyLibrary library(key);
    const QString settingsPath =
        options.settingsPath.isEmpty() ? QString() : QDir::current().absoluteFilePath(options.settingsPath);
    startProgram(QDir::currentPath(), settingsPath);
    if (const auto code = openAdapter(options.interfaceName))
        return *code;

    const auto interval =
        options.pollInterval.value_or(std::chrono::seconds(std::max(CounterPollingInterval.load(), 1)));
    SwitchPoller poller(interval, options.pollWorkers);
    SegmentDiscovery discovery(poller, options.discoveryInterval, options.discoveryWait);
    HttpService http(
        poller,
        [&] {
            kelvmetrics::ExporterStats stats;
            stats.version = KELV_VERSION;
            stats.discoveryPasses = discovery.passes();
            stats.reads = library.reads();
            stats.failedReads = library.failedReads();
            stats.polls = poller.polls();
            stats.incompletePolls = poller.incompletePolls();
            stats.switches = discovery.switchesSeen();
            stats.pollingIntervalSeconds = std::chrono::duration<double>(poller.interval()).count();
            stats.pollingLagSeconds = pollingLag(poller);
            return stats;
        },
        webConfig);
    if (const auto problem = http.listen(options.listen)) {
        say(QString::fromStdString(*problem));
        return ExitListen;
    }
    say(QStringLiteral("listening on %1:%2%3, polling every %4 s")
            .arg(QString::fromStdString(options.listen.host))
            .arg(http.port())
            .arg(webConfig.tls() ? QStringLiteral(" (TLS)") : QString())
            .arg(interval.count()));
    poller.start();
    discovery.start();

    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    // The workers hand their passes to this thread, so it keeps its event
    // loop running while another thread stops them.
    std::thread stopper;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!g_stopRequested || stopper.joinable())
            return;
        stopper = std::thread([&] {
            http.stop();
            discovery.stop();
            poller.stop();
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    watch.start(100);
    QCoreApplication::exec();
    stopper.join();
    say(QStringLiteral("stopped"));
    return ExitStopped;
}
