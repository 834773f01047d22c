#include "capture.h"

#include <pcap/pcap.h>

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
    if (int status = pcap_activate(handle); status < 0)
        return fail(handle, status, "cannot activate");
    if (pcap_datalink(handle) != DLT_EN10MB)
        return fail(handle, PCAP_ERROR, "not an Ethernet adapter");
    // Our own requests are of no interest to the receive path.
    pcap_setdirection(handle, PCAP_D_IN);
    if (pcap_setnonblock(handle, 1, errbuf) != 0)
        return fail(handle, PCAP_ERROR, errbuf);
    return std::unique_ptr<CaptureChannel>(new CaptureChannel(handle));
}

CaptureChannel::~CaptureChannel() { pcap_close(handle_); }

int CaptureChannel::selectableFd() const { return pcap_get_selectable_fd(handle_); }

bool CaptureChannel::send(const std::uint8_t *frame, std::size_t length) {
    return pcap_sendpacket(handle_, frame, static_cast<int>(length)) == 0;
}

int CaptureChannel::readWaiting(const FrameHandler &onFrame) {
    auto callback = [](u_char *user, const pcap_pkthdr *header, const u_char *bytes) {
        (*reinterpret_cast<const FrameHandler *>(user))(bytes, header->caplen);
    };
    const int n =
        pcap_dispatch(handle_, -1, callback, reinterpret_cast<u_char *>(const_cast<FrameHandler *>(&onFrame)));
    return n < 0 ? -1 : n;
}

} // namespace kelv
