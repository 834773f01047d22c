// The library seam on kelvLib: the only code of the program that calls the
// library.
#pragma once

#include "core/switch/SwitchLibrary.h"

class KelvLibrary : public SwitchLibrary {
public:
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

    // With every write confirmed (WriteConfirmation.h): frames get lost.
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override;
};

// The registers of one switch through the library's blocking read and
// unconfirmed write; registers() hands them out with writes confirmed.
class LibraryRegisters : public SwitchRegisters {
public:
    using SwitchRegisters::SwitchRegisters;
    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;
};
