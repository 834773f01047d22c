// Register round trips through the library against kelvSim, next to the
// same exchange over a bare AF_PACKET socket (the floor of the wire), and the
// time the library needs to discover every switch of the profile.
// Run on the test bench: scripts/bench.sh.
#include "BenchStart.h"
#include "BenchTiming.h"
#include "LibraryDatabases.h"
#include "kelvLib.h"
#include "wire.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using kelv::Mac;
using kelvtest::switchCount;
using kelvtest::usSince;

namespace {

// The raw and the library reads share this key and register, so both ask a switch for the same
// thing and their times can be compared.
constexpr int kKey = 0x1234;
constexpr int kRegister = 0x0206;
constexpr int kSequentialReads = 3000;
constexpr int kThreads = 4;
// Kept in whole seconds because main prints its count() as seconds.
constexpr auto kThreadedRun = std::chrono::seconds(3);

// All zeros stand for "nothing measured"; main tests the divisor for > 0 before it forms a ratio
// from these.
struct Figures {
    double perSecond = 0;
    double p50us = 0;
    double p99us = 0;
    int failures = 0;
};

// Takes the latencies of the answered reads and the wall time of the whole run, so time lost on
// failures lowers the rate without touching the percentiles: 2990 answers in 2 s give 1495
// reads/s. With no answers it returns early, keeping the failure count and taking no median of an
// empty list.
Figures summarise(const std::vector<double> &micros, double seconds, int failures) {
    Figures f;
    f.failures = failures;
    if (micros.empty())
        return f;
    f.perSecond = static_cast<double>(micros.size()) / seconds;
    f.p50us = kelvtest::median(micros);
    f.p99us = kelvtest::percentile(micros, 0.99);
    return f;
}

void print(const char *what, const Figures &f) {
    std::printf("%-34s %10.0f reads/s   p50 %8.1f us   p99 %8.1f us   failures %d\n", what, f.perSecond, f.p50us,
                f.p99us, f.failures);
}

// The same get exchange without the library: one raw socket, send, then
// wait for the matching reply. With yieldAfterSend the sender gives up its
// time slice after each request, as the library's reads do: on one CPU that
// lets the simulator answer and go back to sleep before the reply is awaited.
Figures bareRoundTrips(const std::string &adapter, const Mac &target, bool yieldAfterSend = false) {
    // A packet socket opened for this protocol number receives frames of that EtherType alone, on
    // the adapter it is bound to below. Without the socket the function returns zeros, and the
    // ratios against it print as 0.
    const int fd = ::socket(AF_PACKET, SOCK_RAW, htons(0x8899));
    if (fd < 0) {
        std::perror("bare socket");
        return {};
    }
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(0x8899);
    where.sll_ifindex = static_cast<int>(if_nametoindex(adapter.c_str()));
    ::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where);
    // Zeroing the request and copying at most IFNAMSIZ - 1 characters keeps the interface name
    // terminated.
    ifreq request{};
    std::strncpy(request.ifr_name, adapter.c_str(), IFNAMSIZ - 1);
    ::ioctl(fd, SIOCGIFHWADDR, &request);
    // The adapter's own hardware address, asked of the kernel, goes into the request as the
    // station.
    Mac station{};
    std::memcpy(station.data(), request.ifr_hwaddr.sa_data, 6);

    // Built once before the clock starts, so the timed part holds the exchange and not the
    // building of the frame.
    const kelv::Frame frame = kelv::buildGet(target, station, kKey, kRegister);
    std::vector<double> micros;
    int failures = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kSequentialReads; ++i) {
        const auto t0 = Clock::now();
        ::send(fd, frame.data(), frame.size(), 0);
        if (yieldAfterSend)
            std::this_thread::yield();
        bool answered = false;
        // Frames that do not match are skipped and the wait goes on. The 3000 ms limit applies to
        // each poll, so it starts again after a frame that was not the answer. A timeout or poll
        // error leaves answered false, which counts as a failure and adds no latency.
        while (!answered) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0)
                break;
            std::uint8_t buffer[2048];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                continue;
            const auto reply = kelv::acceptFrame(buffer, static_cast<std::size_t>(n));
            // get_if gives null for any other kind of frame; a get reply must also match in both
            // switch and register to end the wait.
            if (const auto *get = std::get_if<kelv::GetReply>(&reply))
                answered = get->mac == target && get->reg == kRegister;
        }
        if (answered)
            micros.push_back(usSince(t0));
        else
            ++failures;
    }
    // Read before the socket is closed, so closing is not part of the rate.
    const double seconds = usSince(start) / 1e6;
    ::close(fd);
    return summarise(micros, seconds, failures);
}

// Same count, key and register as bareRoundTrips, one read at a time, so the two differ in the
// path taken. Needs the adapter already open through setAdapter.
Figures librarySequential(const Mac &target) {
    std::vector<double> micros;
    int failures = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kSequentialReads; ++i) {
        int value = 0;
        const auto t0 = Clock::now();
        if (opGetSwitchRegister(target.data(), kKey, kRegister, &value) == 0)
            micros.push_back(usSince(t0));
        else
            ++failures;
    }
    return summarise(micros, usSince(start) / 1e6, failures);
}

// Threads take their switches in turn: with 2 targets, threads 0 and 2 read the first and 1 and 3
// the second. The list must not be empty, since its size is the divisor.
Figures libraryThreaded(const std::vector<Mac> &targets) {
    // Sized before the threads start and never resized after: each thread appends to its own inner
    // vector, so no lock is needed. The failure count is shared and therefore atomic.
    std::vector<std::vector<double>> perThread(kThreads);
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    const auto end = start + kThreadedRun;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, t] {
            const Mac &target = targets[static_cast<std::size_t>(t) % targets.size()];
            while (Clock::now() < end) {
                int value = 0;
                const auto t0 = Clock::now();
                if (opGetSwitchRegister(target.data(), kKey, kRegister, &value) == 0)
                    perThread[static_cast<std::size_t>(t)].push_back(usSince(t0));
                else
                    ++failures;
            }
        });
    }
    // The latencies may be merged only after the joins, when no thread is still appending.
    for (auto &th : threads)
        th.join();
    std::vector<double> all;
    for (auto &v : perThread)
        all.insert(all.end(), v.begin(), v.end());
    // A read begun just before the deadline ends after it, so the rate uses the time really
    // elapsed and not the nominal 3 s.
    return summarise(all, usSince(start) / 1e6, failures);
}

} // namespace

int main() {
    const std::optional<kelvtest::BenchStart> bench = kelvtest::findBench("kelvBench");
    if (!bench)
        return kelvtest::BenchNotUsable;
    const int index = bench->adapter;
    const char *adapter = bench->adapterName.c_str();
    std::vector<Mac> targets;
    for (const auto &s : bench->switches)
        targets.push_back(s.mac);
    const int expected = static_cast<int>(targets.size());
    std::printf("kelvBench on %s: %d simulated switches, %d sequential reads, %d threads for %lld s\n\n", adapter,
                expected, kSequentialReads, kThreads, static_cast<long long>(kThreadedRun.count()));

    // The floor first, while the library has no adapter open and no thread running.
    const Figures bare = bareRoundTrips(adapter, targets[0]);
    const Figures bareYielding = bareRoundTrips(adapter, targets[0], true);

    // Discovery: from opening the adapter (its first hello cycle) to a full database.
    helloGeneratorSetHelloInterval(100);
    // -1 means the full count was not reached in time; the watcher thread writes it and main reads
    // it after the join.
    std::atomic<double> discoveryMs{-1};
    const auto opened = Clock::now();
    // Started before setAdapter so that switches found while that call is still running are timed
    // too. The 200 us sleep sets how finely the moment is resolved.
    std::thread watcher([&] {
        while (Clock::now() - opened < std::chrono::seconds(15)) {
            if (switchCount() >= expected) {
                discoveryMs = usSince(opened) / 1000.0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const int opening = setAdapter(index);
    // Joined before the result is checked, because destroying a joinable std::thread ends the
    // program. If opening fails, the error may therefore appear only once the watcher gives up
    // after 15 s.
    watcher.join();
    if (opening != 0) {
        std::fprintf(stderr, "kelvBench: setAdapter failed\n");
        return 1;
    }

    const Figures sequential = librarySequential(targets[0]);
    const Figures threaded = libraryThreaded(targets);

    print("bare AF_PACKET get, sequential", bare);
    print("bare get, yield after each send", bareYielding);
    print("library get, sequential", sequential);
    print("library get, 4 threads", threaded);
    std::printf("\nlatency ratio (library p50 / bare p50):        %6.2f   (target <= 1.30)\n",
                bare.p50us > 0 ? sequential.p50us / bare.p50us : 0.0);
    // This ratio and the next multiply to the latency ratio above. With p50s of 40 us bare, 44 us
    // yielding and 50 us library: 1.10 x 1.14 = 1.25.
    std::printf("  of it the yield after each send (bare p50 with it / without): %6.2f\n",
                bare.p50us > 0 ? bareYielding.p50us / bare.p50us : 0.0);
    std::printf("  the library beside the bare exchange that yields too:         %6.2f\n",
                bareYielding.p50us > 0 ? sequential.p50us / bareYielding.p50us : 0.0);
    std::printf("throughput ratio (library / bare, sequential): %6.2f   (target >= 0.50)\n",
                bare.perSecond > 0 ? sequential.perSecond / bare.perSecond : 0.0);
    if (discoveryMs >= 0)
        std::printf("discovery of all %d switches after the first hello: %.1f ms\n", expected, discoveryMs.load());
    else
        std::printf("discovery: only %d of %d switches within 15 s\n", switchCount(), expected);
    return 0;
}
