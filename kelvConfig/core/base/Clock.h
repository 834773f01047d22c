// The program's one clock. Every wait of the program goes through it, so
// tests replace it with a clock that moves without sleeping.
//
// A wait on the UI thread keeps the window painted: the clock handles paint
// and other non-input events while it waits, and for a wait of a second or
// more it asks the wait display (set by the GUI) to show what it waits for.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Waits for `duration`; `what` tells the user what the program waits for.
    // Returns false when `stop` was set before the time was up.
    virtual bool wait(Duration duration, const QString &what, const std::atomic<bool> *stop = nullptr) = 0;
    // During a long transfer on the UI thread: lets the window handle pending
    // paint events (never user input, so the transfer is not re-entered).
    virtual void yieldToUi() = 0;
};

// The real clock.
class SteadyClock : public Clock {
public:
    TimePoint now() const override;
    bool wait(Duration duration, const QString &what, const std::atomic<bool> *stop = nullptr) override;
    void yieldToUi() override;
};

Clock &programClock();
// Replaces the clock (null restores the real one); returns the previous one.
Clock *setProgramClock(Clock *clock);

// Shown on the UI thread for the length of a wait of a second or more.
class WaitDisplay {
public:
    virtual ~WaitDisplay() = default;
};
using WaitDisplayFactory = std::function<std::unique_ptr<WaitDisplay>(const QString &what, Clock::Duration)>;
// Set by the GUI; without one a wait shows nothing.
void setWaitDisplayFactory(WaitDisplayFactory factory);
