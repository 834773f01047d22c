#include "register_ops.h"

#include <array>
#include <thread>

namespace kelv {

namespace {
// When a read sends its request again while no reply came, counted from its
// first request or its last round of asking: pauses of 100, 200, 400 and
// 800 ms. A lost frame costs about the first pause; a switch that never
// answers gets five requests within the time-out and still costs the whole
// time-out.
constexpr std::array<std::chrono::milliseconds, 4> kResendAfter{
    std::chrono::milliseconds(100), std::chrono::milliseconds(300), std::chrono::milliseconds(700),
    std::chrono::milliseconds(1500)};
} // namespace

int getRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int *value,
                std::chrono::milliseconds timeout) {
    if (!driver.isOpen())
        return -1;
    // Echoes of an earlier read hold it back until they can no longer come;
    // after a time-out it asks at once, and takes only a reply that cannot
    // be a late one.
    pending.waitUntilTrusted(mac, reg);
    PendingReads::Read *read = pending.enlist(mac, reg, timeout);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    // The resends count from the last round of asking: a round asked
    // because a reply was in doubt may lose its frame too.
    auto roundStart = start;
    const Frame get = buildGet(mac, driver.station(), authKey, reg);
    const auto sendGet = [&](int times) {
        bool sent = false;
        for (; times > 0; --times)
            sent = driver.send(get, [&](Driver::SentAt sentAt) { pending.arm(read, sentAt); }) || sent;
        return sent;
    };
    std::size_t resends = 0;
    const auto nextResend = [&] {
        const auto now = std::chrono::steady_clock::now();
        while (resends < kResendAfter.size() && roundStart + kResendAfter[resends] <= now)
            ++resends;
        return resends < kResendAfter.size() ? roundStart + kResendAfter[resends] : deadline;
    };
    // Without a first request on the wire there is nothing to wait for.
    const bool sent = sendGet(pending.requestsDue(read, false));
    std::this_thread::yield();
    std::uint32_t reply = 0;
    for (;;) {
        const auto resendAt = nextResend();
        switch (pending.waitFor(read, sent ? deadline : start, resendAt, &reply)) {
        case PendingReads::Wake::Replied:
            if (value)
                *value = static_cast<int>(reply);
            return 0;
        case PendingReads::Wake::TimedOut: return -1;
        case PendingReads::Wake::SendAgain:
            // A frame was lost, or only a reply that may repeat an old value
            // came: ask again. A failed send leaves the earlier requests.
            // A round that a reply caused counts its resends from then on.
            const auto now = std::chrono::steady_clock::now();
            const bool afterReply = now < resendAt;
            if (afterReply) {
                roundStart = now;
                resends = 0;
            }
            sendGet(pending.requestsDue(read, afterReply));
            break;
        }
    }
}

void setRegister(Driver &driver, PendingReads &pending, const Mac &mac, int authKey, int reg, int value) {
    pending.noteWrite(mac, reg);
    driver.send(buildSet(mac, driver.station(), authKey, reg, value));
    std::this_thread::yield();
}

} // namespace kelv
