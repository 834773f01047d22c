/*
 * Stands between the run and an inner SwitchLibrary: queries are forwarded, keys pass through
 * keyFor, and register access is wrapped in ToolRegisters. A read consults the stored failure,
 * then the remembered values, and only then the inner registers. The failures are kept per MAC
 * address in the library, so all register objects of one switch share them. The mutex guards both
 * maps, and the library must outlive the register objects, which refer to it.
 */
#include "ToolLibrary.h"

#include "core/base/Clock.h"

#include <algorithm>

class ToolRegisters : public SwitchRegisters {
public:
    // The base class is initialised before `inner_`, so the identity is read while `inner` still
    // owns its object.
    ToolRegisters(std::unique_ptr<SwitchRegisters> inner, ToolLibrary &library)
        : SwitchRegisters(inner->identity()), inner_(std::move(inner)), library_(library) {}

    RegisterValue read(int reg) override {
        // The failure is checked first, so after one a remembered value is no longer handed out
        // either.
        if (library_.failureOf(mac()))
            return readError(reg);
        if (const auto value = library_.takeRemembered(mac(), reg))
            return *value;
        for (int attempt = 0;; ++attempt) {
            const RegisterValue value = inner_->read(reg);
            if (value)
                return value;
            // `attempt` starts at 0, so 2 retries allow three reads, with pauses of 200 and 400 ms
            // between them. Only the last error is noted; noting an earlier one would block the
            // switch for the rest of the run.
            if (attempt >= library_.policy_.retries) {
                library_.noteFailure(value.error());
                return value;
            }
            programClock().wait(ToolLibrary::retryPause(attempt), QStringLiteral("a switch that did not answer"));
        }
    }

    RegisterStatus write(int reg, int value) override { return forward(&SwitchRegisters::write, reg, value); }
    RegisterStatus send(int reg, int value) override { return forward(&SwitchRegisters::send, reg, value); }

private:
    using Write = RegisterStatus (SwitchRegisters::*)(int reg, int value);
    // Writes and sends are tried once, without the retries of a read, and a single failure blocks
    // the switch. The call through the member pointer is still virtual and reaches the inner
    // object's override.
    RegisterStatus forward(Write write, int reg, int value) {
        if (library_.failureOf(mac()))
            return writeError(reg, value);
        const RegisterStatus written = ((*inner_).*write)(reg, value);
        if (!written)
            library_.noteFailure(written.error());
        return written;
    }

    std::unique_ptr<SwitchRegisters> inner_;
    ToolLibrary &library_;
};

ToolLibrary::ToolLibrary(Policy policy, SwitchLibrary &inner) : policy_(policy), inner_(inner) {}

std::optional<RegisterError> ToolLibrary::failureOf(const MacAddress &mac) const {
    std::lock_guard lock(mutex_);
    const auto it = failures_.find(mac.bytes);
    return it == failures_.end() ? std::nullopt : std::optional(it->second);
}

void ToolLibrary::noteFailure(const RegisterError &error) {
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry alone, which keeps the first failure on a switch as the
    // one reported.
    failures_.try_emplace(error.mac.bytes, error);
}

void ToolLibrary::remember(const MacAddress &mac, int reg, int value) {
    std::lock_guard lock(mutex_);
    remembered_[{mac.bytes, reg}] = value;
}

// Lookup and removal happen under one lock, so two readers cannot both take the same value.
std::optional<int> ToolLibrary::takeRemembered(const MacAddress &mac, int reg) {
    std::lock_guard lock(mutex_);
    const auto it = remembered_.find({mac.bytes, reg});
    if (it == remembered_.end())
        return std::nullopt;
    const int value = it->second;
    remembered_.erase(it);
    return value;
}

// Attempts 0 to 4 give 200, 400, 800, 1600 and 3200 ms. The cap also keeps the shift from
// overflowing at high retry counts.
Clock::Duration ToolLibrary::retryPause(int attempt) { return Clock::Duration(200 << std::min(attempt, 4)); }

QStringList ToolLibrary::adapterNames() const { return inner_.adapterNames(); }
AdapterOpenError ToolLibrary::openAdapter(int index) { return inner_.openAdapter(index); }
bool ToolLibrary::isAdapterOpen() const { return inner_.isAdapterOpen(); }
void ToolLibrary::sendHello(int authKey) { inner_.sendHello(keyFor(authKey)); }
int ToolLibrary::helloInterval() const { return inner_.helloInterval(); }
void ToolLibrary::setHelloInterval(int seconds) { inner_.setHelloInterval(seconds); }
int ToolLibrary::helloKey() const { return inner_.helloKey(); }
void ToolLibrary::setHelloKey(int authKey) { inner_.setHelloKey(keyFor(authKey)); }

void ToolLibrary::setUnicastList(const QList<UnicastTarget> &targets) {
    // Works on a copy, so the caller's list keeps its own keys.
    QList<UnicastTarget> keyed = targets;
    for (UnicastTarget &target : keyed)
        target.authKey = keyFor(target.authKey);
    inner_.setUnicastList(keyed);
}

QList<DiscoveredSwitch> ToolLibrary::switches() const { return inner_.switches(); }
QList<DiscoveredLink> ToolLibrary::links() const { return inner_.links(); }

std::unique_ptr<SwitchRegisters> ToolLibrary::registers(const SwitchIdentity &identity) {
    return std::make_unique<ToolRegisters>(inner_.registers({identity.mac, keyFor(identity.authKey)}), *this);
}
