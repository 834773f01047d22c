#include "core/base/UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

bool isUiThread() {
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// Every hand-over goes through this one standard mutex: the worker builds its
// event under it and the UI thread takes it before it looks at an event, so
// thread checkers see the order of the two sides. Qt's own queue and locks
// are atomics inside Qt that they cannot see; without this they would take
// what the UI thread does in fn for a race with what the worker did before
// the hand-over or does after it.
std::mutex handOverMutex;
std::condition_variable handOverDone;

// Carries the call to the UI thread and, when it ends (after the call ran, or
// unrun when the application goes away), releases the worker.
class HandOverEvent : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    HandOverEvent(const std::function<void()> &fn, bool &done) : QEvent(type()), fn_(fn), done_(done) {}
    ~HandOverEvent() override {
        std::lock_guard lock(handOverMutex);
        done_ = true;
        handOverDone.notify_all();
    }
    const std::function<void()> &call() const { return fn_; }

private:
    const std::function<void()> &fn_;
    bool &done_;
};

// Receives the hand-overs on the UI thread.
class HandOverReceiver : public QObject {
public:
    bool event(QEvent *e) override {
        const std::function<void()> *call = nullptr;
        {
            std::lock_guard lock(handOverMutex);
            if (e->type() == HandOverEvent::type())
                call = &static_cast<HandOverEvent *>(e)->call();
        }
        if (!call)
            return QObject::event(e);
        (*call)();
        return true;
    }
};

QObject *handOverReceiver() {
    // Made once, by whichever thread hands over first, and moved to the UI
    // thread; it lives as long as the process.
    static QObject *receiver = [] {
        auto *r = new HandOverReceiver;
        r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return receiver;
}

} // namespace

void runOnUiThreadVoid(const std::function<void()> &fn) {
    if (isUiThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    // A posted event of our own and a wait on a standard mutex rather than
    // Qt's blocking connection, for the thread checkers (see handOverMutex).
    bool done = false;
    QObject *receiver = handOverReceiver();
    HandOverEvent *event = nullptr;
    {
        std::lock_guard lock(handOverMutex);
        event = new HandOverEvent(fn, done);
    }
    QCoreApplication::postEvent(receiver, event);
    std::unique_lock lock(handOverMutex);
    handOverDone.wait(lock, [&] { return done; });
}

struct WorkerTask::State {
    // From start() until `finished` has been delivered, so a handler of
    // `finished` may start the next run at once and none starts before.
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    // Threads that may still touch the task object.
    std::atomic<int> threadsAlive{0};
};

WorkerTask::WorkerTask(QObject *parent) : QObject(parent), state_(std::make_shared<State>()) {}

WorkerTask::~WorkerTask() {
    requestStop();
    while (state_->threadsAlive.load() > 0) {
        if (isUiThread())
            QCoreApplication::processEvents(); // the work may hand over to us
        QThread::msleep(2);
    }
}

bool WorkerTask::start(Work job) {
    bool expected = false;
    if (!state_->running.compare_exchange_strong(expected, true))
        return false;
    state_->stopRequested = false;
    ++state_->threadsAlive;
    // The destructor waits for threadsAlive to drop, so `self` is alive until
    // then; a posted event whose receiver is deleted later is discarded.
    std::thread([state = state_, job = std::move(job), self = this] {
        job(state->stopRequested);
        QMetaObject::invokeMethod(
            self,
            [state, self] {
                state->running = false;
                emit self->finished();
            },
            Qt::QueuedConnection);
        --state->threadsAlive;
    }).detach();
    return true;
}

bool WorkerTask::isRunning() const { return state_->running.load(); }

void WorkerTask::requestStop() { state_->stopRequested = true; }

void WorkerTask::waitForFinished() {
    while (state_->running.load()) {
        if (isUiThread())
            QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}
