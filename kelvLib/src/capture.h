// The capture layer: Ethernet adapters through libpcap. Knows nothing of the
// protocol; callers serialise all calls on one channel.
#pragma once

#include "wire.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pcap;

namespace kelv {

// Names of the adapters that carry Ethernet frames, in the system's order.
std::vector<std::string> listEthernetAdapters();

// The adapter's current MAC address.
std::optional<Mac> readStationAddress(const std::string &name);

struct CaptureError {
    unsigned long code = 0; // errno-style code
    std::string message;
};

class CaptureChannel {
public:
    static constexpr int kReadTimeoutMs = 100;
    static constexpr int kKernelBufferBytes = 512000;

    // Opens `name` promiscuous, in immediate mode, with the kernel buffer and
    // read timeout above, seeing only frames that arrive on the adapter.
    static std::unique_ptr<CaptureChannel> open(const std::string &name, CaptureError *error);
    ~CaptureChannel();
    CaptureChannel(const CaptureChannel &) = delete;
    CaptureChannel &operator=(const CaptureChannel &) = delete;

    // A descriptor that becomes readable when frames wait; -1 if none.
    int selectableFd() const;
    bool send(const std::uint8_t *frame, std::size_t length);
    // Hands every frame already waiting to `onFrame` without blocking, with
    // the time the adapter received it on the steady clock. Returns the
    // number of frames, or -1 when the read failed.
    using Arrival = std::chrono::steady_clock::time_point;
    using FrameHandler = std::function<void(const std::uint8_t *, std::size_t, Arrival)>;
    int readWaiting(const FrameHandler &onFrame);

private:
    CaptureChannel(pcap *handle, bool nanosecondStamps) : handle_(handle), nanosecondStamps_(nanosecondStamps) {}
    pcap *handle_;
    bool nanosecondStamps_; // the capture stamps frames to the nanosecond, not the microsecond
};

} // namespace kelv
