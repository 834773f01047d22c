#include "driver.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace kelv {

void routeFrame(const std::uint8_t *data, std::size_t length, ReplySinks &sinks, CaptureChannel::Arrival arrival) {
    std::visit(
        [&](const auto &reply) {
            using T = std::decay_t<decltype(reply)>;
            if constexpr (std::is_same_v<T, HelloReply>) {
                sinks.switches.insert(reply.mac, reply.chipId, static_cast<int>(reply.vendorId));
                sinks.links.insert(reply.mac, reply.downlinkPort, reply.uplinkMac, reply.uplinkPort);
            } else if constexpr (std::is_same_v<T, GetReply>) {
                sinks.pendingReads.deliver(reply.mac, reply.reg, reply.value, arrival);
            }
        },
        acceptFrame(data, length));
}

void Driver::setAdapterNames(const std::vector<std::string> &names) {
    std::memset(names_, 0, sizeof names_);
    adapterCount_ = 0;
    for (const std::string &name : names) {
        if (adapterCount_ == kMaxAdapters)
            break;
        if (name.empty() || name.size() >= kNameSlot)
            continue; // needs room for its terminator
        std::memcpy(names_[adapterCount_++], name.data(), name.size());
    }
}

const char *Driver::adapterName(int index) const {
    if (index < 0 || index >= adapterCount_)
        return nullptr;
    return names_[index];
}

bool Driver::open(int index) {
    if (open_)
        return false;
    const char *name = adapterName(index);
    CaptureError error{ENODEV, "no adapter with this index"};
    std::unique_ptr<CaptureChannel> channel;
    {
        std::lock_guard lock(driverLock_);
        if (name)
            channel = CaptureChannel::open(name, &error);
    }
    if (!channel) {
        std::printf("Unable to open the adapter %d, Error Code : %lx\n", index, error.code);
        std::printf("%s\n", error.message.c_str());
        std::fflush(stdout);
        return false;
    }
    const std::optional<Mac> station = readStationAddress(name);
    if (!station)
        return false;

    std::lock_guard lock(driverLock_);
    station_ = *station;
    waitFd_ = channel->selectableFd();
    channel_ = std::move(channel);
    open_ = true;
    receiving_ = true;
    receiver_ = std::thread([this] { receiveLoop(); });
    return true;
}

bool Driver::send(const Frame &frame, const std::function<void(SentAt)> &whileLocked) {
    if (!open_)
        return false;
    std::lock_guard lock(driverLock_);
    if (!channel_)
        return false;
    const SentAt sentAt = std::chrono::steady_clock::now();
    channel_->send(frame.data(), frame.size()); // an unconfirmed send, as on the wire
    if (whileLocked)
        whileLocked(sentAt);
    return true;
}

Driver::Driver(ReplySinks sinks)
    : sinks_(sinks), onFrame_([this](const std::uint8_t *data, std::size_t length, CaptureChannel::Arrival arrival) {
          routeFrame(data, length, sinks_, arrival);
      }) {
    sinks_.pendingReads.setReceiver(
        [this](std::chrono::steady_clock::time_point until) { return receiveUntil(until); });
}

int Driver::readWaiting() {
    std::lock_guard lock(driverLock_);
    return channel_ ? channel_->readWaiting(onFrame_) : -1;
}

bool Driver::receiveUntil(std::chrono::steady_clock::time_point until) {
    const int fd = waitFd_;
    if (fd < 0)
        return false;
    // While replies are there before they are waited for, reading first
    // spares the wait; while they are not, it would cost a look at the
    // adapter for nothing.
    if (framesWereWaiting_.load(std::memory_order_relaxed)) {
        if (const int read = readWaiting(); read != 0)
            return read > 0;
        framesWereWaiting_.store(false, std::memory_order_relaxed);
    }
    // Wait for traffic without the lock, so senders never wait for an idle
    // read; then read what is there under the lock.
    const auto start = std::chrono::steady_clock::now();
    const auto wait = std::clamp<std::chrono::nanoseconds>(until - start, std::chrono::nanoseconds(0),
                                                           std::chrono::milliseconds(CaptureChannel::kReadTimeoutMs));
    const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                           static_cast<long>(wait.count() % 1'000'000'000)};
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::ppoll(&waiting, 1, &timeout, nullptr);
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    framesWereWaiting_.store(std::chrono::steady_clock::now() - start < kNoWait, std::memory_order_relaxed);
    const int read = readWaiting();
    return read >= 0 && !(waiting.revents & (POLLERR | POLLHUP | POLLNVAL));
}

void Driver::receiveLoop() {
    // Receives whenever no read does it itself.
    while (receiving_) {
        PendingReads::TimePoint retryAt{};
        switch (sinks_.pendingReads.receiveWhenIdle(kBackgroundIdle, &retryAt)) {
        case PendingReads::Idle::Received: continue;
        case PendingReads::Idle::Busy:
            std::this_thread::sleep_until(std::min(retryAt, std::chrono::steady_clock::now() + kBackgroundIdle));
            continue;
        case PendingReads::Idle::Failed: break;
        }
        std::printf("Error: PacketReceivePacket failed\n");
        std::fflush(stdout);
        // An adapter that went away keeps failing: do not spin on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(CaptureChannel::kReadTimeoutMs));
    }
    {
        std::lock_guard lock(driverLock_);
        waitFd_ = -1;
        channel_.reset();
    }
    std::printf("Packet driver thread terminated !!\n");
    std::fflush(stdout);
}

void Driver::stop() {
    receiving_ = false;
    if (receiver_.joinable())
        receiver_.join();
    open_ = false;
}

} // namespace kelv
