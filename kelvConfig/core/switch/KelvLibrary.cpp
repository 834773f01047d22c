#include "core/switch/KelvLibrary.h"

#include "core/switch/WriteConfirmation.h"

#include <kelvLib.h>

#include <QFile>

static_assert(LibraryDefaultAuthKey == KELV_DEFAULT_AUTH_KEY, "the program falls back to the library's key");

namespace {

// Whether this process may open adapters for capture (root or CAP_NET_RAW).
bool processMayCapture() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    constexpr unsigned long long capNetRaw = 1ull << 13;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("CapEff:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & capNetRaw;
    return false;
}

} // namespace

QStringList KelvLibrary::adapterNames() const {
    QStringList names;
    for (int i = 0; i < getAdapterNum(); ++i) {
        const char *name = getAdapterName(i);
        names.append(name ? QString::fromLocal8Bit(name) : QString()); // keeps every index in place
    }
    return names;
}

AdapterOpenError KelvLibrary::openAdapter(int index) {
    if (index < 0 || index >= getAdapterNum())
        return AdapterOpenError::NoSuchAdapter;
    if (isDriveInit())
        return AdapterOpenError::AlreadyOpen; // the library would refuse without saying why
    if (setAdapter(index) == 0)
        return AdapterOpenError::None;
    return processMayCapture() ? AdapterOpenError::CannotOpen : AdapterOpenError::NoCaptureRight;
}

bool KelvLibrary::isAdapterOpen() const { return isDriveInit() != 0; }

void KelvLibrary::sendHello(int authKey) { packetConstructorHello(authKey); }

int KelvLibrary::helloInterval() const {
    int seconds = 0;
    helloGeneratorGetHelloInterval(&seconds);
    return seconds;
}

void KelvLibrary::setHelloInterval(int seconds) { helloGeneratorSetHelloInterval(seconds); }

int KelvLibrary::helloKey() const {
    int authKey = 0;
    helloGeneratorGetAuthKey(&authKey);
    return authKey;
}

void KelvLibrary::setHelloKey(int authKey) { helloGeneratorSetAuthKey(authKey); }

void KelvLibrary::setUnicastList(const QList<UnicastTarget> &targets) {
    resetUnitcast();
    for (const UnicastTarget &target : targets)
        addUnitcast(target.mac.text().toLatin1().constData(), target.authKey);
}

QList<DiscoveredSwitch> KelvLibrary::switches() const {
    int count = 0;
    switchDatabaseGetTotalNumber(&count);
    QList<DiscoveredSwitch> found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiscoveredSwitch entry;
        if (switchDatabaseGetEntry(i, entry.mac.data(), &entry.chipId, &entry.vendorId, &entry.age) < 0)
            break; // the database cannot shrink; only a bad index fails
        found.append(entry);
    }
    return found;
}

QList<DiscoveredLink> KelvLibrary::links() const {
    int count = 0;
    linkDatabaseGetTotalNumber(&count);
    QList<DiscoveredLink> found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        DiscoveredLink link;
        if (linkDatabaseGetEntry(i, link.down.data(), &link.downPort, link.up.data(), &link.upPort, &link.age) < 0)
            break;
        found.append(link);
    }
    return found;
}

std::unique_ptr<SwitchRegisters> KelvLibrary::registers(const SwitchIdentity &identity) {
    return std::make_unique<ConfirmingRegisters>(std::make_unique<LibraryRegisters>(identity));
}

RegisterValue LibraryRegisters::read(int reg) {
    int value = 0;
    if (opGetSwitchRegister(identity().mac.data(), identity().authKey, reg, &value) != 0)
        return readError(reg);
    return value;
}

RegisterStatus LibraryRegisters::write(int reg, int value) {
    if (opSetSwitchRegister(identity().mac.data(), identity().authKey, reg, value) != 0)
        return writeError(reg, value);
    return registerDone();
}
