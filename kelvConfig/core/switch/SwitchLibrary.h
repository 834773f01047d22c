// Everything the program asks of the protocol library, behind one
// interface: the adapters, the hello generator and its unicast list, the
// switch and link databases, and the registers of a switch.
//
// The core works on the library it is handed. The program's own is
// switchLibrary(): kelvLib's implementation (KelvLibrary.h) unless a test
// put a fake network in its place (tests/support/FakeSwitch.h); only the
// page base, the program's start and default arguments take it from there.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A record of the library's switch database.
struct DiscoveredSwitch {
    MacAddress mac;
    int chipId = 0;
    int vendorId = 0;
    int age = 0; // seconds since its last hello reply
    friend bool operator==(const DiscoveredSwitch &, const DiscoveredSwitch &) = default;
};

// A record of the library's link database.
struct DiscoveredLink {
    MacAddress down;
    int downPort = 0; // chip port of the down-link switch
    MacAddress up;
    int upPort = 0;
    int age = 0;
    friend bool operator==(const DiscoveredLink &, const DiscoveredLink &) = default;
};

// A switch that gets a hello of its own in every hello cycle, with its key.
struct UnicastTarget {
    MacAddress mac;
    int authKey = LibraryDefaultAuthKey;
    friend bool operator==(const UnicastTarget &, const UnicastTarget &) = default;
};

// Why an adapter was not opened.
enum class AdapterOpenError {
    None,           // opened
    NoSuchAdapter,  // the index names no adapter the library offers
    AlreadyOpen,    // an adapter is open already; it is chosen once per run
    NoCaptureRight, // this process may not capture (neither root nor CAP_NET_RAW)
    CannotOpen,     // it could not be opened for capture or its address not read
};

// The group whose members an installed program lets capture (the package
// gives the programs CAP_NET_RAW, runnable by that group only).
inline const QString CaptureGroup = QStringLiteral("kelv");
// How a user of an installed `program` gets the right to capture, for the
// message after NoCaptureRight: the group and the command that joins it.
QString captureGroupAdvice(const QString &program);

class SwitchLibrary {
public:
    virtual ~SwitchLibrary() = default;

    // Adapters, named in the library's order: an adapter's index is its position.
    virtual QStringList adapterNames() const = 0;
    // Opens one adapter and starts the library's threads; blocks about a second.
    virtual AdapterOpenError openAdapter(int index) = 0;
    virtual bool isAdapterOpen() const = 0;

    // Sends a broadcast hello with authKey now, and a unicast hello to every
    // unicast target with its own key. Nothing leaves without an open adapter.
    virtual void sendHello(int authKey) = 0;
    // Seconds between the hello generator's cycles; a new interval takes
    // effect when the current pause ends.
    virtual int helloInterval() const = 0;
    virtual void setHelloInterval(int seconds) = 0;
    // Key of the hello generator's broadcast hello.
    virtual int helloKey() const = 0;
    virtual void setHelloKey(int authKey) = 0;
    // Replaces the unicast hello list.
    virtual void setUnicastList(const QList<UnicastTarget> &targets) = 0;

    // The databases in the library's order, read in one walk each; a walk
    // stops early if the database changes under it.
    virtual QList<DiscoveredSwitch> switches() const = 0;
    virtual QList<DiscoveredLink> links() const = 0;

    // The registers of one switch identity.
    virtual std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) = 0;
};

// The library of this run. Safe to call from any thread.
SwitchLibrary &switchLibrary();
// Replaces it (null restores kelvLib's); returns the previous replacement,
// null when kelvLib's was in place. Set it before workers run.
SwitchLibrary *setSwitchLibrary(SwitchLibrary *library);
