// Client of kelvSim's control socket, for tests: read and write registers
// of simulated switches, set faults and settings, read the request log.
// Every call has a time-out, so a dead simulator cannot hang a test.
#pragma once

#include "MacAddress.h"
#include "ProtocolNames.h"
#include "RequestRecord.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvsim {

// The simulator refused a command ("error ..." reply) or could not be reached.
class SimControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimSwitchInfo {
    MacAddress mac{};
    std::string name;
    std::uint16_t key = 0;
    int ports = 0;
    int portMap = 0;
    bool controller = false;
    bool restarting = false;
    int restarts = 0;
};

struct RestartState {
    bool restarting = false;
    int restarts = 0;   // restarts since the simulator started
    bool saved = false; // the controller holds a saved configuration
};

class SimControl {
public:
    // Connects to `socketPath`; throws SimControlError when that fails.
    explicit SimControl(const std::string &socketPath,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Connects to the path in $KELV_SIM_SOCKET.
    static SimControl fromEnvironment();
    ~SimControl();
    SimControl(SimControl &&other) noexcept;
    SimControl &operator=(SimControl &&) = delete;
    SimControl(const SimControl &) = delete;
    SimControl &operator=(const SimControl &) = delete;

    // Sends one command line; returns the reply lines (first one starts with
    // "ok"). Throws SimControlError with the simulator's message on "error".
    std::vector<std::string> command(const std::string &line);

    std::vector<SimSwitchInfo> switches();
    std::uint32_t readRegister(const MacAddress &sw, std::uint16_t reg);
    // As a set frame would write it (restart, save, mailbox and PHY act).
    void writeRegister(const MacAddress &sw, std::uint16_t reg, std::uint32_t value);
    // Plain storage, without side effects.
    void pokeRegister(const MacAddress &sw, std::uint16_t reg, std::uint32_t value);
    // name: one of fault:: in ProtocolNames.h.
    void setFault(const MacAddress &sw, const std::string &name, const std::string &value);
    void setFaultAll(const std::string &name, const std::string &value);
    // name: restart_ms save_ms mac_ack_ms late_ms (ms, or "never" for the middle two).
    void setSetting(const std::string &name, const std::string &value);
    void setController(const MacAddress &sw, bool present);
    RestartState restartState(const MacAddress &sw);
    // Restarts the switch as a set of bit 1 of 0x0000 does; the state just after.
    RestartState restartNow(const MacAddress &sw);
    std::optional<MacAddress> programmedMac(const MacAddress &sw);
    std::vector<RequestRecord> requestLog(std::uint64_t afterSequence = 0);
    void clearRequestLog();

private:
    std::string readLine();

    int fd_ = -1;
    std::chrono::milliseconds timeout_;
    std::string buffer_;
};

} // namespace kelvsim
