#include "capture.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelv {
namespace {

// Longer than any frame we accept, so captured lengths stay true, and short
// enough that the kernel buffer holds a burst of hundreds of replies.
constexpr int kSnapLength = 128;
constexpr int kArphrdEther = 1;

bool carriesEthernet(const char *name) {
    std::ifstream type(std::string("/sys/class/net/") + name + "/type");
    int value = -1;
    return (type >> value) && value == kArphrdEther;
}

unsigned long codeOf(int pcapStatus) {
    switch (pcapStatus) {
    case PCAP_ERROR_PERM_DENIED: return EPERM;
    case PCAP_ERROR_NO_SUCH_DEVICE: return ENODEV;
    case PCAP_ERROR_IFACE_NOT_UP: return ENETDOWN;
    default: return errno ? static_cast<unsigned long>(errno) : static_cast<unsigned long>(-pcapStatus);
    }
}

} // namespace

std::vector<std::string> listEthernetAdapters() {
    std::vector<std::string> names;
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, errbuf) != 0)
        return names;
    for (pcap_if_t *d = devices; d; d = d->next) {
        if (d->name && carriesEthernet(d->name))
            names.emplace_back(d->name);
    }
    pcap_freealldevs(devices);
    return names;
}

std::optional<Mac> readStationAddress(const std::string &name) {
    if (name.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    const int rc = ::ioctl(fd, SIOCGIFHWADDR, &request);
    ::close(fd);
    if (rc != 0)
        return std::nullopt;
    Mac mac;
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

std::unique_ptr<CaptureChannel> CaptureChannel::open(const std::string &name, CaptureError *error) {
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    auto fail = [&](pcap_t *handle, int status, const char *what) -> std::unique_ptr<CaptureChannel> {
        if (error) {
            error->code = codeOf(status);
            error->message = handle ? pcap_geterr(handle) : what;
            if (error->message.empty())
                error->message = what;
        }
        if (handle)
            pcap_close(handle);
        return nullptr;
    };

    errno = 0;
    pcap_t *handle = pcap_create(name.c_str(), errbuf);
    if (!handle)
        return fail(nullptr, PCAP_ERROR, errbuf);
    pcap_set_snaplen(handle, kSnapLength);
    pcap_set_promisc(handle, 1);
    pcap_set_timeout(handle, kReadTimeoutMs);
    pcap_set_buffer_size(handle, kKernelBufferBytes);
    pcap_set_immediate_mode(handle, 1);
    // The kernel's time of arrival, to the nanosecond where it can.
    pcap_set_tstamp_precision(handle, PCAP_TSTAMP_PRECISION_NANO);
    if (int status = pcap_activate(handle); status < 0)
        return fail(handle, status, "cannot activate");
    if (pcap_datalink(handle) != DLT_EN10MB)
        return fail(handle, PCAP_ERROR, "not an Ethernet adapter");
    // Our own requests are of no interest to the receive path.
    pcap_setdirection(handle, PCAP_D_IN);
    if (pcap_setnonblock(handle, 1, errbuf) != 0)
        return fail(handle, PCAP_ERROR, errbuf);
    return std::unique_ptr<CaptureChannel>(
        new CaptureChannel(handle, pcap_get_tstamp_precision(handle) == PCAP_TSTAMP_PRECISION_NANO));
}

CaptureChannel::~CaptureChannel() { pcap_close(handle_); }

int CaptureChannel::selectableFd() const { return pcap_get_selectable_fd(handle_); }

bool CaptureChannel::send(const std::uint8_t *frame, std::size_t length) {
    return pcap_sendpacket(handle_, frame, static_cast<int>(length)) == 0;
}

namespace {
// The capture stamps frames with the wall clock; callers time on the steady
// one. A frame's age on the wall clock, taken once before the frames are
// read, is its age on the steady clock: bounded, so a step of the wall
// clock makes an arrival at most a second early or now, never wild.
struct ArrivalClock {
    std::chrono::system_clock::time_point wallNow = std::chrono::system_clock::now();
    CaptureChannel::Arrival steadyNow = std::chrono::steady_clock::now();
    bool nanoseconds = false;
    const CaptureChannel::FrameHandler *onFrame = nullptr;

    CaptureChannel::Arrival arrival(const timeval &stamp) const {
        const auto sub = nanoseconds ? std::chrono::nanoseconds(stamp.tv_usec)
                                     : std::chrono::nanoseconds(std::chrono::microseconds(stamp.tv_usec));
        const auto wall = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(stamp.tv_sec) + sub));
        const auto age =
            std::clamp<std::chrono::nanoseconds>(wallNow - wall, std::chrono::nanoseconds(0), std::chrono::seconds(1));
        return steadyNow - age;
    }
};
} // namespace

int CaptureChannel::readWaiting(const FrameHandler &onFrame) {
    ArrivalClock clock;
    clock.nanoseconds = nanosecondStamps_;
    clock.onFrame = &onFrame;
    auto callback = [](u_char *user, const pcap_pkthdr *header, const u_char *bytes) {
        const auto &c = *reinterpret_cast<const ArrivalClock *>(user);
        (*c.onFrame)(bytes, header->caplen, c.arrival(header->ts));
    };
    const int n = pcap_dispatch(handle_, -1, callback, reinterpret_cast<u_char *>(&clock));
    return n < 0 ? -1 : n;
}

} // namespace kelv
