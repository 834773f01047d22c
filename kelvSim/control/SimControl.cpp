#include "SimControl.h"

#include "ProtocolText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace kelvsim {
namespace {

std::string field(const std::map<std::string, std::string> &f, const std::string &name, const std::string &line) {
    const auto found = f.find(name);
    if (found == f.end())
        throw SimControlError("kelvSim reply lacks '" + name + "': " + line);
    return found->second;
}

} // namespace

SimControl::SimControl(const std::string &socketPath, std::chrono::milliseconds timeout) : timeout_(timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        throw SimControlError("bad kelvSim control socket path '" + socketPath + "'");
    std::strcpy(address.sun_path, socketPath.c_str());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        const std::string error = std::strerror(errno);
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        throw SimControlError("cannot connect to kelvSim at " + socketPath + ": " + error);
    }
    // Sending blocks only if a stopped simulator's buffer fills: bound that too.
    const timeval sendTimeout{static_cast<time_t>(timeout.count() / 1000),
                              static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
}

SimControl SimControl::fromEnvironment() {
    const char *path = std::getenv("KELV_SIM_SOCKET");
    if (!path)
        throw SimControlError("KELV_SIM_SOCKET is not set (run under scripts/bench-run.sh)");
    return SimControl(path);
}

SimControl::~SimControl() {
    if (fd_ >= 0)
        close(fd_);
}

SimControl::SimControl(SimControl &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), timeout_(other.timeout_), buffer_(std::move(other.buffer_)) {}

std::string SimControl::readLine() {
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // A late reply would be taken for the next command's: give up the connection.
            close(std::exchange(fd_, -1));
            throw SimControlError("kelvSim did not answer within " + std::to_string(timeout_.count()) + " ms");
        }
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(std::exchange(fd_, -1));
            throw SimControlError("kelvSim closed the control connection");
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> SimControl::command(const std::string &line) {
    if (fd_ < 0)
        throw SimControlError("not connected to kelvSim");
    if (line.find('\n') != std::string::npos)
        throw SimControlError("a command is one line");
    const std::string request = line + "\n";
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string error = std::strerror(errno);
            close(std::exchange(fd_, -1));
            throw SimControlError("kelvSim control socket: " + error);
        }
        sent += static_cast<std::size_t>(n);
    }
    std::vector<std::string> reply;
    for (std::string l = readLine(); l != "."; l = readLine())
        reply.push_back(std::move(l));
    if (reply.empty())
        throw SimControlError("kelvSim sent an empty reply to '" + line + "'");
    if (reply[0].rfind("error", 0) == 0)
        throw SimControlError("kelvSim: " + reply[0].substr(reply[0].find(' ') + 1));
    return reply;
}

std::vector<SimSwitchInfo> SimControl::switches() {
    const auto reply = command("switches");
    std::vector<SimSwitchInfo> out;
    for (std::size_t i = 1; i < reply.size(); ++i) {
        const auto f = keyValueFields(reply[i]);
        const auto mac = parseMac(field(f, "mac", reply[i]));
        if (!mac)
            throw SimControlError("kelvSim sent a bad MAC: " + reply[i]);
        out.push_back({*mac, field(f, "name", reply[i]),
                       static_cast<std::uint16_t>(std::stoul(field(f, "key", reply[i]), nullptr, 16)),
                       std::stoi(field(f, "ports", reply[i])), std::stoi(field(f, "port_map", reply[i])),
                       field(f, "controller", reply[i]) == "1", field(f, "restarting", reply[i]) == "1",
                       std::stoi(field(f, "restarts", reply[i]))});
    }
    return out;
}

std::uint32_t SimControl::readRegister(const MacAddress &sw, std::uint16_t reg) {
    const auto reply = command("read " + formatMac(sw) + " " + hexText(reg));
    return static_cast<std::uint32_t>(std::stoul(reply[0].substr(3), nullptr, 16));
}

void SimControl::writeRegister(const MacAddress &sw, std::uint16_t reg, std::uint32_t value) {
    command("write " + formatMac(sw) + " " + hexText(reg) + " " + hexText(value));
}

void SimControl::pokeRegister(const MacAddress &sw, std::uint16_t reg, std::uint32_t value) {
    command("poke " + formatMac(sw) + " " + hexText(reg) + " " + hexText(value));
}

void SimControl::setFault(const MacAddress &sw, const std::string &name, const std::string &value) {
    command("fault " + formatMac(sw) + " " + name + " " + value);
}

void SimControl::setFaultAll(const std::string &name, const std::string &value) {
    command("fault all " + name + " " + value);
}

void SimControl::setSetting(const std::string &name, const std::string &value) {
    command("setting " + name + " " + value);
}

void SimControl::setController(const MacAddress &sw, bool present) {
    command("controller " + formatMac(sw) + (present ? " 1" : " 0"));
}

namespace {

RestartState parseRestartState(const std::vector<std::string> &reply) {
    const auto f = keyValueFields(reply[0]);
    return {field(f, "restarting", reply[0]) == "1", std::stoi(field(f, "restarts", reply[0])),
            field(f, "saved", reply[0]) == "1"};
}

} // namespace

RestartState SimControl::restartState(const MacAddress &sw) {
    return parseRestartState(command("restart " + formatMac(sw)));
}

RestartState SimControl::restartNow(const MacAddress &sw) {
    return parseRestartState(command("restart " + formatMac(sw) + " now"));
}

std::optional<MacAddress> SimControl::programmedMac(const MacAddress &sw) {
    const auto reply = command("mac " + formatMac(sw));
    return parseMac(field(keyValueFields(reply[0]), "programmed", reply[0]));
}

std::vector<RequestRecord> SimControl::requestLog(std::uint64_t afterSequence) {
    const auto reply = command(afterSequence ? "log since " + std::to_string(afterSequence) : std::string("log"));
    std::vector<RequestRecord> out;
    for (std::size_t i = 1; i < reply.size(); ++i) {
        auto record = parseRecord(reply[i]);
        if (!record)
            throw SimControlError("kelvSim sent a bad log line: " + reply[i]);
        out.push_back(std::move(*record));
    }
    return out;
}

void SimControl::clearRequestLog() { command("log clear"); }

} // namespace kelvsim
