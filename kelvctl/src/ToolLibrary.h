// The library seam as one run of kelvctl uses it, in front of the real one
// (or of a test's fake), so that every core function the run calls goes
// through it:
// - a key file's key replaces every key: register operations, the hello's
//   and the unicast list's;
// - a read that got no answer is asked again up to `retries` times, after
//   a pause that doubles each time (200 ms, 400 ms, ... at most 3.2 s);
// - once an operation on a switch failed, later ones on that switch fail at
//   once without a frame: the run reports the first failure and ends with
//   exit code 1, and a switch that does not answer costs one time-out, not
//   one per register of the command;
// - values read ahead (remember) answer the next read of their register once.
#pragma once

#include "core/switch/SwitchLibrary.h"

#include "core/base/Clock.h"

#include <QList>

#include <array>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

class ToolLibrary : public SwitchLibrary {
public:
    struct Policy {
        std::optional<int> key; // replaces every key when set
        int retries = 0;
    };

    // In front of `inner`; the run hands it to every core function it calls.
    ToolLibrary(Policy policy, SwitchLibrary &inner);
    ToolLibrary(const ToolLibrary &) = delete;
    ToolLibrary &operator=(const ToolLibrary &) = delete;

    // The first failed operation on a switch, if any.
    std::optional<RegisterError> failureOf(const MacAddress &mac) const;
    // Keeps a value read ahead for the next read of (mac, reg).
    void remember(const MacAddress &mac, int reg, int value);

    // Pause before the retry that follows attempt `attempt` (from 0).
    static Clock::Duration retryPause(int attempt);

    QStringList adapterNames() const override;
    AdapterOpenError openAdapter(int index) override;
    bool isAdapterOpen() const override;
    void sendHello(int authKey) override;
    int helloInterval() const override;
    void setHelloInterval(int seconds) override;
    int helloKey() const override;
    void setHelloKey(int authKey) override;
    void setUnicastList(const QList<UnicastTarget> &targets) override;
    QList<DiscoveredSwitch> switches() const override;
    QList<DiscoveredLink> links() const override;
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override;

private:
    friend class ToolRegisters;
    int keyFor(int authKey) const { return policy_.key.value_or(authKey); }
    void noteFailure(const RegisterError &error);
    std::optional<int> takeRemembered(const MacAddress &mac, int reg);

    Policy policy_;
    SwitchLibrary &inner_;
    mutable std::mutex mutex_;
    std::map<std::array<unsigned char, 6>, RegisterError> failures_;
    std::map<std::pair<std::array<unsigned char, 6>, int>, int> remembered_;
};
