#include "core/base/Clock.h"

#include "core/base/UiThread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

namespace {
constexpr Clock::Duration Step{20};
constexpr Clock::Duration ShownFrom{1000};

WaitDisplayFactory g_waitDisplay;
SteadyClock g_steady;
std::atomic<Clock *> g_clock{&g_steady};
} // namespace

Clock::TimePoint SteadyClock::now() const { return std::chrono::steady_clock::now(); }

bool SteadyClock::wait(Duration duration, const QString &what, const std::atomic<bool> *stop) {
    const bool onUi = isUiThread();
    std::unique_ptr<WaitDisplay> display;
    if (onUi && duration >= ShownFrom && g_waitDisplay)
        display = g_waitDisplay(what, duration);
    const TimePoint end = now() + duration;
    for (TimePoint t = now(); t < end; t = now()) {
        if (stop && stop->load())
            return false;
        const auto step = std::min(Step, std::chrono::duration_cast<Duration>(end - t));
        if (onUi)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, int(step.count()));
        std::this_thread::sleep_for(std::min(step, Duration(5)));
    }
    return !(stop && stop->load());
}

void SteadyClock::yieldToUi() {
    if (isUiThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Clock &programClock() { return *g_clock.load(); }

Clock *setProgramClock(Clock *clock) {
    Clock *previous = g_clock.exchange(clock ? clock : &g_steady);
    return previous == &g_steady ? nullptr : previous;
}

void setWaitDisplayFactory(WaitDisplayFactory factory) { g_waitDisplay = std::move(factory); }
