/*
 * Keeps switches as register maps in memory and answers the program's library calls from them. A
 * read or write goes from a handed-out FakeRegisters to FakeNetwork, which finds the switch by MAC
 * address, asks it whether the operation is to fail, logs the outcome and then answers. Switches
 * and network share the network's mutex, recursive because locked methods call other locking ones.
 * FakeClock has a lock of its own and may share the network's log, so that waits and register
 * accesses appear in one sequence.
 */
#include "support/FakeSwitch.h"

#include "core/switch/WriteConfirmation.h"

#include <thread>

namespace {

QString hex4(int value) { return QString::asprintf("0x%04X", unsigned(value)); }

class FakeRegisters : public SwitchRegisters {
public:
    FakeRegisters(FakeNetwork &network, const SwitchIdentity &id) : SwitchRegisters(id), network_(network) {}
    RegisterValue read(int reg) override { return network_.read(identity(), reg); }
    RegisterStatus write(int reg, int value) override { return network_.write(identity(), reg, value); }

private:
    FakeNetwork &network_;
};

} // namespace

int FakeSwitch::reg(int address) const {
    std::lock_guard lock(network_.mutex_);
    auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

void FakeSwitch::setReg(int address, int value) {
    std::lock_guard lock(network_.mutex_);
    registers_[address] = value;
}

void FakeSwitch::failOn(RegisterOp op, int address, int occurrence) {
    std::lock_guard lock(network_.mutex_);
    // -1 never counts down to 0 in shouldFail(), so it stands for a failure every time. A new call
    // replaces a countdown still pending for the same operation and address.
    failures_[{op, address}] = occurrence == 0 ? -1 : occurrence;
}

void FakeSwitch::setSilent(bool silent) {
    std::lock_guard lock(network_.mutex_);
    silent_ = silent;
}

void FakeSwitch::requireKey(std::optional<int> key) {
    std::lock_guard lock(network_.mutex_);
    requiredKey_ = key;
}

// Needs the network's lock held and is no plain query, as a call uses up one step of a countdown.
// After failOn(op, address, 2) the first call lowers 2 to 1 and passes, the second reaches 0,
// drops the entry and fails, and later ones pass again.
bool FakeSwitch::shouldFail(RegisterOp op, int address, int authKey) {
    // Silence and a wrong key are judged before the countdown, so such requests leave a planned
    // failure untouched. A write with a wrong key is not failed here; FakeNetwork::write() leaves
    // it without effect.
    if (silent_ || (op == RegisterOp::Read && requiredKey_ && *requiredKey_ != authKey))
        return true;
    auto it = failures_.find({op, address});
    if (it == failures_.end())
        return false;
    if (it->second < 0)
        return true;
    if (--it->second == 0) {
        failures_.erase(it);
        return true;
    }
    return false;
}

FakeNetwork::FakeNetwork(Use use) : programLibrary_(use == Use::ProgramLibrary) {
    // The previous library is kept for the destructor, so networks that take over the program's
    // library must be destroyed in reverse order.
    if (programLibrary_)
        previousLibrary_ = setSwitchLibrary(this);
}

FakeNetwork::~FakeNetwork() {
    if (programLibrary_)
        setSwitchLibrary(previousLibrary_);
}

FakeSwitch &FakeNetwork::add(const MacAddress &mac) {
    std::lock_guard lock(mutex_);
    // A std::list does not move its elements, so references handed out here stay valid as more
    // switches join. A MAC address added twice gives two entries, of which find() returns the
    // first.
    return switches_.emplace_back(*this, mac);
}

FakeSwitch &FakeNetwork::at(const MacAddress &mac) {
    FakeSwitch *sw = find(mac);
    return sw ? *sw : add(mac);
}

void FakeNetwork::addLink(const MacAddress &down, int downPort, const MacAddress &up, int upPort) {
    std::lock_guard lock(mutex_);
    links_.append({down, downPort, up, upPort, 0});
}

FakeSwitch *FakeNetwork::find(const MacAddress &mac) {
    std::lock_guard lock(mutex_);
    for (FakeSwitch &sw : switches_)
        if (sw.mac() == mac)
            return &sw;
    return nullptr;
}

QStringList FakeNetwork::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

QList<RegisterAccess> FakeNetwork::accesses() const {
    std::lock_guard lock(mutex_);
    return accesses_;
}

void FakeNetwork::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
    accesses_.clear();
    adapterOpens_.clear();
    hellos_.clear();
    libraryCalls_.clear();
}

void FakeNetwork::note(const QString &line) {
    std::lock_guard lock(mutex_);
    log_.append(line);
}

void FakeNetwork::record(const RegisterAccess &access) {
    QString line = access.op == RegisterOp::Read
                       ? QStringLiteral("read ") + hex4(access.reg) +
                             (access.failed ? QStringLiteral(" failed") : QStringLiteral(" -> ") + hex4(access.value))
                       : QStringLiteral("write ") + hex4(access.reg) + QStringLiteral(" = ") + hex4(access.value) +
                             (access.failed ? QStringLiteral(" failed") : QString());
    if (switches_.size() > 1)
        line += QStringLiteral(" @") + access.mac.text();
    log_.append(line);
    accesses_.append(access);
}

RegisterValue FakeNetwork::read(const SwitchIdentity &id, int reg) {
    std::chrono::milliseconds delay{0};
    // Starts out as a failed read of value 0; an unknown switch, a silent one and a planned
    // failure leave it so.
    RegisterAccess access{RegisterOp::Read, id.mac, id.authKey, reg, 0, true};
    {
        std::lock_guard lock(mutex_);
        FakeSwitch *sw = find(id.mac);
        if (sw && !sw->shouldFail(RegisterOp::Read, reg, id.authKey)) {
            access.failed = false;
            access.value = sw->reg(reg);
            delay = sw->replyDelay;
        }
        record(access);
    }
    // The delay is spent after the lock is released, so other threads can reach the network while
    // a slow reply is under way. The access is already logged by then.
    if (delay.count() && clock_)
        clock_->advance(delay);
    else if (delay.count())
        std::this_thread::sleep_for(delay);
    // Runs for failed reads too. The answer is already fixed in access, so registers changed here
    // show only in later reads.
    if (afterRead)
        afterRead(reg);
    if (access.failed)
        return RegisterError{RegisterOp::Read, reg, 0, id.mac};
    return access.value;
}

RegisterStatus FakeNetwork::write(const SwitchIdentity &id, int reg, int value) {
    std::lock_guard lock(mutex_);
    FakeSwitch *sw = find(id.mac);
    const bool failed = sw && sw->shouldFail(RegisterOp::Write, reg, id.authKey);
    // Logged before a loss is considered, so a lost write looks in the log like one that arrived.
    record({RegisterOp::Write, id.mac, id.authKey, reg, value, failed});
    if (failed)
        return RegisterError{RegisterOp::Write, reg, value, id.mac};
    // A write to an unknown switch or with a wrong key is sent but has no
    // effect, as on the wire.
    if (sw && sw->takeLostWrite(reg))
        return registerDone();
    if (sw && (!sw->requiredKey_ || *sw->requiredKey_ == id.authKey)) {
        sw->registers_[reg] = value;
        // Called with the lock held. The hook may use setReg(), since the mutex is recursive, and
        // that does not trigger the hook again.
        if (sw->afterWrite)
            sw->afterWrite(*sw, reg, value);
    }
    return registerDone();
}

void FakeNetwork::recordCall(const QString &line) {
    std::lock_guard lock(mutex_);
    libraryCalls_.append(line);
}

void FakeNetwork::offerAdapters(const QStringList &names) {
    std::lock_guard lock(mutex_);
    adapters_ = names;
}

void FakeNetwork::failAdapterOpens(AdapterOpenError error) {
    std::lock_guard lock(mutex_);
    openFailure_ = error;
}

QList<int> FakeNetwork::adapterOpens() const {
    std::lock_guard lock(mutex_);
    return adapterOpens_;
}

QList<int> FakeNetwork::hellosSent() const {
    std::lock_guard lock(mutex_);
    return hellos_;
}

QList<UnicastTarget> FakeNetwork::unicastList() const {
    std::lock_guard lock(mutex_);
    return unicast_;
}

QStringList FakeNetwork::libraryCalls() const {
    std::lock_guard lock(mutex_);
    return libraryCalls_;
}

QStringList FakeNetwork::adapterNames() const {
    std::lock_guard lock(mutex_);
    return adapters_;
}

// As the library: an index it does not offer, then a second open, are
// refused before anything is tried.
AdapterOpenError FakeNetwork::openAdapter(int index) {
    std::lock_guard lock(mutex_);
    adapterOpens_.append(index);
    recordCall(QStringLiteral("open adapter %1").arg(index));
    if (index < 0 || index >= adapters_.size())
        return AdapterOpenError::NoSuchAdapter;
    if (adapterOpen_)
        return AdapterOpenError::AlreadyOpen;
    adapterOpen_ = openFailure_ == AdapterOpenError::None;
    return openFailure_;
}

bool FakeNetwork::isAdapterOpen() const {
    std::lock_guard lock(mutex_);
    return adapterOpen_;
}

void FakeNetwork::sendHello(int authKey) {
    std::lock_guard lock(mutex_);
    hellos_.append(authKey);
    recordCall(QStringLiteral("hello ") + hex4(authKey));
}

int FakeNetwork::helloInterval() const {
    std::lock_guard lock(mutex_);
    return helloInterval_;
}

void FakeNetwork::setHelloInterval(int seconds) {
    std::lock_guard lock(mutex_);
    helloInterval_ = seconds;
    recordCall(QStringLiteral("hello interval %1").arg(seconds));
}

int FakeNetwork::helloKey() const {
    std::lock_guard lock(mutex_);
    return helloKey_;
}

void FakeNetwork::setHelloKey(int authKey) {
    std::lock_guard lock(mutex_);
    helloKey_ = authKey;
    recordCall(QStringLiteral("hello key ") + hex4(authKey));
}

void FakeNetwork::setUnicastList(const QList<UnicastTarget> &targets) {
    std::lock_guard lock(mutex_);
    unicast_ = targets;
    QStringList entries;
    for (const UnicastTarget &target : targets)
        entries << target.mac.text() + QLatin1Char(' ') + hex4(target.authKey);
    recordCall((QStringLiteral("unicast list ") + entries.join(QStringLiteral(", "))).trimmed());
}

QList<DiscoveredSwitch> FakeNetwork::switches() const {
    std::lock_guard lock(mutex_);
    QList<DiscoveredSwitch> found;
    for (const FakeSwitch &sw : switches_)
        found.append({sw.mac(), sw.chipId, sw.vendorId, sw.age});
    return found;
}

QList<DiscoveredLink> FakeNetwork::links() const {
    std::lock_guard lock(mutex_);
    return links_;
}

// Hands out registers for unknown addresses as well; their reads then fail. The confirmWrites()
// setting is looked at once, here, so changing it later does not affect registers already handed
// out.
std::unique_ptr<SwitchRegisters> FakeNetwork::registers(const SwitchIdentity &identity) {
    auto registers = std::make_unique<FakeRegisters>(*this, identity);
    if (confirmWrites_)
        return std::make_unique<ConfirmingRegisters>(std::move(registers));
    return registers;
}

void FakeSwitch::loseWrites(int address, int count) {
    std::lock_guard lock(network_.mutex_);
    lostWrites_[address] = count;
}

// Needs the lock held, as write() does. A count of 2 swallows two writes and then rests at 0,
// which means none; a negative count is never lowered.
bool FakeSwitch::takeLostWrite(int address) {
    const auto lost = lostWrites_.find(address);
    if (lost == lostWrites_.end() || lost->second == 0)
        return false;
    if (lost->second > 0)
        --lost->second;
    return true;
}

// Also registers with the network, so that slow replies advance this clock instead of sleeping.
// The network must outlive the clock, whose destructor clears that pointer.
FakeClock::FakeClock(FakeNetwork *log) : log_(log), previous_(setProgramClock(this)) {
    if (log_)
        log_->clock_ = this;
}

FakeClock::~FakeClock() {
    if (log_)
        log_->clock_ = nullptr;
    setProgramClock(previous_);
}

void FakeClock::advance(Duration duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
}

Clock::TimePoint FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return TimePoint{} + elapsed_;
}

// Moves the time at once. If stop is already set, nothing moves and nothing is recorded. Waits of
// 3000 ms and then 500 ms hand onWait totals of 3000 and 3500.
bool FakeClock::wait(Duration duration, const QString &what, const std::atomic<bool> *stop) {
    if (stop && stop->load())
        return false;
    Duration total;
    {
        std::lock_guard lock(mutex_);
        elapsed_ += duration;
        total = elapsed_;
        waits_.append({duration, what});
    }
    if (log_)
        log_->note(QStringLiteral("wait %1 ms").arg(duration.count()));
    // Outside the lock because this mutex is not recursive: a callback that calls now() or
    // advance() would otherwise deadlock.
    if (onWait)
        onWait(total);
    return !(stop && stop->load());
}

void FakeClock::yieldToUi() { ++yields_; }

QList<FakeClock::Wait> FakeClock::waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}
