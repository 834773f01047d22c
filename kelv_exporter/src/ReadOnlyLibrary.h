// The library seam as the exporter uses it, in front of kelvLib: nothing the
// exporter does can change a switch, so every register write is refused
// here without a frame; a key file's key replaces every key; and every read
// is counted for the exporter's own metrics.
#pragma once

#include "core/switch/SwitchLibrary.h"

#include <atomic>
#include <optional>

class ReadOnlyLibrary : public SwitchLibrary {
public:
    // Installs itself in front of the library in place now; the destructor
    // puts that one back.
    explicit ReadOnlyLibrary(std::optional<int> key);
    ~ReadOnlyLibrary() override;
    ReadOnlyLibrary(const ReadOnlyLibrary &) = delete;
    ReadOnlyLibrary &operator=(const ReadOnlyLibrary &) = delete;

    std::uint64_t reads() const { return reads_.load(); }
    std::uint64_t failedReads() const { return failedReads_.load(); }
    std::uint64_t refusedWrites() const { return refusedWrites_.load(); }

    QStringList adapterNames() const override { return inner_.adapterNames(); }
    AdapterOpenError openAdapter(int index) override { return inner_.openAdapter(index); }
    bool isAdapterOpen() const override { return inner_.isAdapterOpen(); }
    void sendHello(int authKey) override { inner_.sendHello(keyFor(authKey)); }
    int helloInterval() const override { return inner_.helloInterval(); }
    void setHelloInterval(int seconds) override { inner_.setHelloInterval(seconds); }
    int helloKey() const override { return inner_.helloKey(); }
    void setHelloKey(int authKey) override { inner_.setHelloKey(keyFor(authKey)); }
    void setUnicastList(const QList<UnicastTarget> &targets) override;
    QList<DiscoveredSwitch> switches() const override { return inner_.switches(); }
    QList<DiscoveredLink> links() const override { return inner_.links(); }
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override;

private:
    friend class ReadOnlyRegisters;
    int keyFor(int authKey) const { return key_.value_or(authKey); }

    std::optional<int> key_;
    SwitchLibrary &inner_;
    SwitchLibrary *previous_;
    std::atomic<std::uint64_t> reads_{0};
    std::atomic<std::uint64_t> failedReads_{0};
    std::atomic<std::uint64_t> refusedWrites_{0};
};
