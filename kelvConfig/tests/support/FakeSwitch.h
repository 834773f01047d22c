// A fake library with fake switches, for core and page tests without root,
// bench or time-outs.
//
// A FakeNetwork is a whole library: its adapters, its hello generator and
// unicast list, its databases and the registers of its switches. A core
// test hands it to what it runs; a test of the page base, the main window
// or the program-wide seam, which read the program's library, makes it the
// program's library (switchLibrary()) for its lifetime. Each FakeSwitch is
// a register map; every read and write is logged in order (with the clock's
// waits when a FakeClock shares the log), and any operation on any
// register can be made to fail. What the program hands the library besides register operations
// (hellos, intervals, keys, the unicast list, adapter opens) is recorded too.
#pragma once

#include "core/base/Clock.h"
#include "core/switch/RegisterSeam.h"
#include "core/switch/SwitchLibrary.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

struct RegisterAccess {
    RegisterOp op;
    MacAddress mac;
    int authKey;
    int reg;
    int value; // read: the value answered (0 when it failed)
    bool failed;
};

class FakeNetwork;
class FakeClock;

class FakeSwitch {
public:
    FakeSwitch(FakeNetwork &network, const MacAddress &mac) : network_(network), mac_(mac) {}

    const MacAddress &mac() const { return mac_; }
    int chipId = 0x5324;
    int vendorId = 0x00C0;
    int age = 0; // seconds since its last hello reply, as the switch database reports it

    // Register values (0 for a register never set).
    int reg(int address) const;
    void setReg(int address, int value);
    FakeSwitch &with(int address, int value) {
        setReg(address, value);
        return *this;
    }

    // The `occurrence`-th operation `op` on `address` fails (1 = the next
    // one); with occurrence 0 every such operation fails from now on.
    void failOn(RegisterOp op, int address, int occurrence = 1);
    // Every read and write fails, as from a switch that is off.
    void setSilent(bool silent);
    // Only requests with this key are answered (reads of others fail).
    void requireKey(std::optional<int> key);
    // The next `count` writes of `address` are lost on the wire: logged as
    // sent, never applied (-1: every one from now on).
    void loseWrites(int address, int count = 1);
    // Runs after every successful write (a controller clearing a bit, ...).
    std::function<void(FakeSwitch &self, int address, int value)> afterWrite;
    // Each reply takes this long: on the FakeClock that shares the network's
    // log, else in real time (for tests of hand-over and races).
    std::chrono::milliseconds replyDelay{0};

private:
    friend class FakeNetwork;
    bool shouldFail(RegisterOp op, int address, int authKey);
    bool takeLostWrite(int address);

    FakeNetwork &network_;
    MacAddress mac_;
    std::map<int, int> registers_;
    std::map<std::pair<RegisterOp, int>, int> failures_; // countdown; -1 = always
    std::map<int, int> lostWrites_;                      // countdown; -1 = always
    bool silent_ = false;
    std::optional<int> requiredKey_;
};

class FakeNetwork : public SwitchLibrary {
    friend class FakeSwitch;

public:
    enum class Use {
        HandedIn,       // only what the test hands it to reaches it
        ProgramLibrary, // also the program's library while it lives
    };
    explicit FakeNetwork(Use use = Use::HandedIn);
    ~FakeNetwork() override; // a program library puts the previous one back
    FakeNetwork(const FakeNetwork &) = delete;
    FakeNetwork &operator=(const FakeNetwork &) = delete;

    // A switch the switch database lists in the order added.
    FakeSwitch &add(const MacAddress &mac);
    FakeSwitch &at(const MacAddress &mac);
    void addLink(const MacAddress &down, int downPort, const MacAddress &up, int upPort);

    // Every access and every note so far, in order, as text:
    //   "read 0x0608 -> 0x0003", "read 0x0608 failed", "write 0x0608 = 0x0003",
    //   plus " @0A:1B:..." when the network holds more than one switch.
    QStringList log() const;
    QList<RegisterAccess> accesses() const;
    // Forgets the log, the accesses and the library calls recorded so far.
    void clearLog();
    void note(const QString &line); // e.g. the clock's "wait 3000 ms"
    // Runs after every read, once its answer is known, outside the network's
    // lock: a test acts in the middle of a run.
    std::function<void(int reg)> afterRead;

    // Internal: what the fake registers call.
    RegisterValue read(const SwitchIdentity &id, int reg);
    RegisterStatus write(const SwitchIdentity &id, int reg, int value);

    // The registers handed out confirm their writes as over the wire
    // (WriteConfirmation.h); off at first, as a fake switch loses no write.
    void confirmWrites(bool on) { confirmWrites_ = on; }

    // The adapters the library offers, in its order (none at first).
    void offerAdapters(const QStringList &names);
    // How the next opens of an offered adapter fail (None: they succeed).
    void failAdapterOpens(AdapterOpenError error);
    // The index of every open asked for, in order, whatever its outcome.
    QList<int> adapterOpens() const;
    // The key of every hello sent, in order.
    QList<int> hellosSent() const;
    // The unicast list as the program last set it (empty at first).
    QList<UnicastTarget> unicastList() const;
    // Every call that changes or uses the library besides register
    // operations, in order: "open adapter 1", "hello 0x1234",
    // "hello interval 100", "hello key 0x1234",
    // "unicast list 02:00:00:00:10:01 0x1234, 02:00:00:00:10:02 0x0007".
    QStringList libraryCalls() const;

    // The library, as the program sees it. The hello interval starts at 100,
    // the hello key at the library's default key.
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
    void record(const RegisterAccess &access);
    void recordCall(const QString &line);
    FakeSwitch *find(const MacAddress &mac);

    mutable std::recursive_mutex mutex_;
    std::list<FakeSwitch> switches_;
    QList<DiscoveredLink> links_;
    QStringList log_;
    QList<RegisterAccess> accesses_;
    FakeClock *clock_ = nullptr;
    friend class FakeClock;
    bool programLibrary_ = false;
    SwitchLibrary *previousLibrary_ = nullptr;

    QStringList adapters_;
    AdapterOpenError openFailure_ = AdapterOpenError::None;
    bool adapterOpen_ = false;
    QList<int> adapterOpens_;
    std::atomic<bool> confirmWrites_{false};
    QList<int> hellos_;
    int helloInterval_ = 100;
    int helloKey_ = LibraryDefaultAuthKey;
    QList<UnicastTarget> unicast_;
    QStringList libraryCalls_;
};

// A clock that moves only when waited on, without sleeping. Installed as the
// program's clock for its lifetime; with a network it notes each wait in the
// network's log ("wait 3000 ms").
class FakeClock : public Clock {
public:
    explicit FakeClock(FakeNetwork *log = nullptr);
    ~FakeClock() override;

    TimePoint now() const override;
    bool wait(Duration duration, const QString &what, const std::atomic<bool> *stop = nullptr) override;
    void yieldToUi() override;

    struct Wait {
        Duration duration;
        QString what;
    };
    QList<Wait> waits() const;
    // Moves the time on without a wait (a slow reply).
    void advance(Duration duration);
    int yields() const { return yields_.load(); }
    // Runs at the end of every wait (the world moves on while we wait).
    std::function<void(Duration total)> onWait;

private:
    FakeNetwork *log_;
    Clock *previous_;
    mutable std::mutex mutex_;
    Duration elapsed_{0};
    QList<Wait> waits_;
    std::atomic<int> yields_{0};
};
