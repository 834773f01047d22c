// kelvSim: simulated switches on one network interface, driven by a profile
// and a control socket. See README.md for flags, profiles and commands.
#include "ControlServer.h"
#include "PacketSocket.h"
#include "PcapWriter.h"
#include "SimControl.h"
#include "Simulator.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kelvsim;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

Millis monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Options {
    std::string interfaceName;
    std::string profilePath;
    std::string controlPath;
    std::string pcapPath;
    std::vector<std::pair<std::string, std::string>> faults;
    std::vector<std::pair<std::string, std::string>> settings;
    std::optional<std::uint32_t> seed;
    std::optional<pid_t> ownerPid;
    bool trace = false;
    bool check = false;
};

const char *kUsage = "usage: kelvSim --interface IF --profile FILE [--control SOCKET] [--fault NAME=VALUE]...\n"
                     "               [--setting NAME=VALUE]... [--seed N] [--owner-pid PID] [--trace] [--pcap FILE]\n"
                     "       kelvSim --check --profile FILE\n"
                     "       kelvSim --ask SOCKET COMMAND...   (one control command, reply on stdout)\n";

std::pair<std::string, std::string> nameValue(const std::string &text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw std::invalid_argument("expected NAME=VALUE, got '" + text + "'");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

Options parseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--interface")
            options.interfaceName = next();
        else if (arg == "--profile")
            options.profilePath = next();
        else if (arg == "--control")
            options.controlPath = next();
        else if (arg == "--pcap")
            options.pcapPath = next();
        else if (arg == "--fault")
            options.faults.push_back(nameValue(next()));
        else if (arg == "--setting")
            options.settings.push_back(nameValue(next()));
        else if (arg == "--seed") {
            const auto n = parseNumber(next());
            if (!n || *n > 0xFFFFFFFF)
                throw std::invalid_argument("--seed needs a number");
            options.seed = static_cast<std::uint32_t>(*n);
        } else if (arg == "--owner-pid") {
            const auto n = parseNumber(next());
            if (!n || *n == 0 || *n > 0x7FFFFFFF)
                throw std::invalid_argument("--owner-pid needs a process id");
            options.ownerPid = static_cast<pid_t>(*n);
        } else if (arg == "--trace")
            options.trace = true;
        else if (arg == "--check")
            options.check = true;
        else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else
            throw std::invalid_argument("unknown argument '" + arg + "'");
    }
    if (options.profilePath.empty() || (!options.check && options.interfaceName.empty()))
        throw std::invalid_argument("--profile and --interface are required");
    return options;
}

Profile loadWithOptions(const Options &options) {
    Profile profile = loadProfile(options.profilePath);
    if (options.seed)
        profile.seed = *options.seed;
    for (const auto &[name, value] : options.settings)
        applySetting(profile.settings, name, value);
    for (const auto &[name, value] : options.faults)
        for (auto &sw : profile.switches)
            applyFault(sw.faults, name, value);
    return profile;
}

void printSummary(const Profile &profile) {
    std::printf("kelvSim: %zu switches, %s\n", profile.switches.size(), describe(profile.settings).c_str());
    for (const auto &sw : profile.switches)
        if (profile.switches.size() <= 8)
            std::printf("  %s %s key=0x%04x ports=%d port_map=%d controller=%s neighbours=%zu\n",
                        formatMac(sw.mac).c_str(), sw.name.c_str(), sw.key, sw.portCount, sw.portMapVariant,
                        sw.controller ? "yes" : "no", sw.neighbours.size());
}

// A descriptor that becomes readable when `pid` ends, so that a simulator
// whose bench script was killed outright does not live on.
int watchOwner(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        throw std::runtime_error("--owner-pid " + std::to_string(pid) + ": no such process");
    return fd;
}

int run(const Options &options) {
    const Profile profile = loadWithOptions(options);
    printSummary(profile);
    if (options.check)
        return 0;

    PacketSocket wire(options.interfaceName);
    // What the simulator receives and sends, for Wireshark.
    std::optional<PcapWriter> capture;
    if (!options.pcapPath.empty())
        capture.emplace(options.pcapPath);
    const auto captured = [&capture](std::span<const std::uint8_t> frame) {
        if (capture)
            capture->write(frame, std::chrono::system_clock::now());
    };
    Simulator simulator(
        profile,
        [&](const Frame &frame) {
            wire.send(frame);
            captured(frame);
        },
        monotonicMs());
    simulator.setClock(monotonicMs);
    std::optional<ControlServer> control;
    if (!options.controlPath.empty())
        control.emplace(options.controlPath);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const int ownerFd = options.ownerPid ? watchOwner(*options.ownerPid) : -1;

    std::printf("kelvSim: serving on %s, control socket %s\n", options.interfaceName.c_str(),
                options.controlPath.empty() ? "(none)" : options.controlPath.c_str());
    std::fflush(stdout);

    std::uint64_t traced = 0;
    std::vector<pollfd> fds;
    while (!stopRequested) {
        Millis now = monotonicMs();
        const auto deadline = simulator.nextDeadline();
        const int timeout = deadline ? static_cast<int>(std::clamp<Millis>(*deadline - now, 0, 1000)) : 1000;
        fds.assign(1, {wire.fd(), POLLIN, 0});
        fds.push_back({ownerFd, POLLIN, 0}); // a negative fd is skipped by poll
        if (control)
            control->addPollFds(fds);
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            throw std::runtime_error("poll failed");
        now = monotonicMs();
        if (fds[1].revents & POLLIN) {
            std::printf("kelvSim: owner process %d has ended\n", static_cast<int>(*options.ownerPid));
            break;
        }
        // A bounded batch, so that a flood of frames cannot starve the control socket.
        if (fds[0].revents & POLLIN)
            for (int n = 0; n < 512; ++n) {
                const auto frame = wire.receive();
                if (frame.empty())
                    break;
                captured(frame);
                simulator.receive(frame, now);
            }
        if (control)
            control->handle(fds, simulator, now);
        simulator.advance(now);
        if (options.trace) {
            const auto &log = simulator.log();
            if (!log.empty() && log.back().sequence > traced) {
                const auto fresh = std::min<std::uint64_t>(log.back().sequence - traced, log.size());
                for (auto record = log.end() - static_cast<std::ptrdiff_t>(fresh); record != log.end(); ++record)
                    std::printf("%s\n", formatRecord(*record).c_str());
                traced = log.back().sequence;
            }
            std::fflush(stdout);
        }
    }
    std::printf("kelvSim: stopped\n");
    return 0;
}

} // namespace

// A control command from the shell: the scripts use it to wait for a
// simulator to come up, people to look into a running bench.
int ask(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::string line;
    for (int i = 3; i < argc; ++i)
        line += (i > 3 ? " " : "") + std::string(argv[i]);
    try {
        SimControl control(argv[2], std::chrono::milliseconds(2000));
        for (const auto &replyLine : control.command(line))
            std::printf("%s\n", replyLine.c_str());
        return 0;
    } catch (const SimControlError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--ask")
        return ask(argc, argv);
    try {
        return run(parseOptions(argc, argv));
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "kelvSim: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kelvSim: %s\n", error.what());
        return 1;
    }
}
