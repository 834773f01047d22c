// kelv_exporter on the simulated `scale` network (128 switches): the
// exporter program itself, polling every switch in the background, and
// /probe asked again and again while it polls. Prints how many switches it
// holds, the oldest counter readings any probe was answered from next to
// the polling interval, and the /probe latency (p50, p99, max) with the
// polling's read rate. Run on the test bench: scripts/bench.sh.
#include "BenchAdapter.h"
#include "BenchTiming.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kSwitches = 128;
// Passed to the exporter as its polling interval and used again as the limit the oldest reading is
// judged by.
constexpr int kIntervalSeconds = 10;
constexpr int kPort = 19788;
constexpr auto kWarmUpLimit = std::chrono::seconds(60);
// Three intervals, 30 s, so that the window spans several polling rounds.
constexpr auto kWindow = std::chrono::seconds(3 * kIntervalSeconds);
constexpr int kMaxProbes = 200000; // bounds the loop whatever the speed

// Finds a line made of the name, one space and a value, so comment lines and samples with labels
// do not match. The text "kelv_probe_success 1" gives 1; a missing metric gives -1, which fails
// the checks for warm-up and probe success below. The name goes into the pattern unescaped, so it
// must hold no regular expression characters.
double metric(const std::string &text, const char *name) {
    const QRegularExpression line(QStringLiteral("^%1 (\\S+)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromStdString(text));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

using kelvtest::percentile;

// Numbers the switches from 1 in the last byte: 0 gives ...:01 and 127 gives ...:80. The scheme
// holds up to i = 254, where that byte is FF.
std::string macOf(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "02:5C:00:00:00:%02X", i + 1);
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (kelvtest::benchAdapterIndex("kelvExporterBench") < 0)
        return kelvtest::BenchNotUsable;
    // The optional first argument sets the number of polling workers.
    const int workers = argc > 1 ? std::atoi(argv[1]) : 16;
    QTemporaryDir work;
    QProcess exporter;
    exporter.setWorkingDirectory(work.path());
    exporter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    exporter.start(QStringLiteral(KELV_EXPORTER),
                   {QStringLiteral("-i"), QString::fromStdString(*kelvtest::benchAdapterName()),
                    QStringLiteral("--settings"), work.filePath(QStringLiteral("kelv.ini")),
                    QStringLiteral("--web.listen-address"), QStringLiteral("127.0.0.1:%1").arg(kPort),
                    QStringLiteral("--poll.interval"), QString::number(kIntervalSeconds),
                    QStringLiteral("--poll.workers"), QString::number(workers)});
    if (!exporter.waitForStarted(10000)) {
        std::fprintf(stderr, "kelvExporterBench: cannot start %s\n", KELV_EXPORTER);
        return 1;
    }
    httplib::Client client("127.0.0.1", kPort);
    // One connection is kept for successive requests and small packets go out without delay, so
    // the latencies show the exporter's answering rather than connection set-up.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // Asks the exporter to end and kills it if it is still running after 15 s. Both returns below
    // call this first.
    const auto stopExporter = [&] {
        exporter.terminate();
        if (!exporter.waitForFinished(15000))
            exporter.kill();
    };

    // Warm-up: every switch discovered and polled once.
    const Steady::time_point start = Steady::now();
    // Holds the last good /metrics text. A failed request leaves it as it was, so the timeout
    // message can show how far the exporter got.
    std::string own;
    for (;;) {
        if (Steady::now() - start > kWarmUpLimit) {
            std::fprintf(stderr, "kelvExporterBench: the exporter did not poll all %d switches within %lld s:\n%s\n",
                         kSwitches, (long long)std::chrono::duration_cast<std::chrono::seconds>(kWarmUpLimit).count(),
                         own.c_str());
            stopExporter();
            return 1;
        }
        // No Qt event loop runs here, so events are handled by hand between requests.
        QCoreApplication::processEvents();
        if (auto response = client.Get("/metrics"); response && response->status == 200)
            own = response->body;
        if (metric(own, "kelv_exporter_switches") >= kSwitches && metric(own, "kelv_exporter_polls_total") >= kSwitches)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double warmUp = std::chrono::duration<double>(Steady::now() - start).count();
    // The exporter's counters run from its start, so these values are subtracted later to leave
    // what happened during the window.
    const double readsBefore = metric(own, "kelv_exporter_register_reads_total");
    const double pollsBefore = metric(own, "kelv_exporter_polls_total");

    // The window: probes round the switches, one after the other, while the polling runs.
    std::vector<double> latencies;
    double oldest = 0;
    int failures = 0;
    const Steady::time_point windowStart = Steady::now();
    // Ends at the time limit or the probe limit, whichever comes first; the index wraps after 128
    // probes, back to the first switch.
    for (int i = 0; i < kMaxProbes && Steady::now() - windowStart < kWindow; ++i) {
        const Steady::time_point asked = Steady::now();
        const auto response = client.Get("/probe?target=" + macOf(i % kSwitches));
        // Recorded before the answer is checked, so failed probes count in the latency percentiles
        // as well.
        latencies.push_back(std::chrono::duration<double, std::milli>(Steady::now() - asked).count());
        if (!response || response->status != 200 || metric(response->body, "kelv_probe_success") != 1) {
            ++failures;
            continue;
        }
        // The maximum over the successful probes; failed ones have left the loop body already.
        oldest = std::max(oldest, metric(response->body, "kelv_probe_readings_age_seconds"));
    }
    const double window = std::chrono::duration<double>(Steady::now() - windowStart).count();
    // Asked while the exporter is still running, since stopping it ends its HTTP answers.
    if (auto response = client.Get("/metrics"); response)
        own = response->body;
    const double reads = metric(own, "kelv_exporter_register_reads_total") - readsBefore;
    const double polls = metric(own, "kelv_exporter_polls_total") - pollsBefore;
    stopExporter();

    std::printf("kelv_exporter on the scale network: %.0f switches held, all polled %.1f s after the start\n",
                metric(own, "kelv_exporter_switches"), warmUp);
    // The time between polls of one switch is the window times the switches over the polls: 384
    // polls in 30 s give 30 x 128 / 384 = 10.0 s. With no polls counted, 0.0 is printed instead of
    // dividing by zero.
    std::printf("  polling every %d s with %d workers: %.0f register reads/s, a poll of each switch every %.1f s; "
                "oldest counter readings a probe answered from: %.2f s (%s the interval); polling lag %.2f s\n",
                kIntervalSeconds, workers, reads / window, polls > 0 ? window * kSwitches / polls : 0.0, oldest,
                oldest <= kIntervalSeconds ? "within" : "PAST", metric(own, "kelv_exporter_polling_lag_seconds"));
    std::printf("  /probe while polling: %zu probes in %.1f s, %d without success; latency p50 %.3f ms, p99 %.3f ms "
                "(%s 10 ms), max %.3f ms\n",
                latencies.size(), window, failures, percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 0.99) < 10 ? "under" : "NOT under", percentile(latencies, 1.0));
    // Failed probes alone decide the exit status here; the reading age and the 10 ms latency mark
    // are reported in the text.
    return failures == 0 ? 0 : 1;
}
