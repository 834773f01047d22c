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

// The worker's side of a hand-over: set once the call has run on the UI
// thread, or once its event was dropped unrun (the application is going away).
struct HandOver {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

// Carries the call to the UI thread. Only the UI thread touches it once it
// is posted, and it tells the worker when it ends, after the call ran.
class HandOverEvent : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    HandOverEvent(const std::function<void()> &fn, HandOver &handOver)
        : QEvent(type()), fn_(fn), handOver_(handOver) {}
    ~HandOverEvent() override {
        std::lock_guard lock(handOver_.mutex);
        handOver_.done = true;
        handOver_.cv.notify_one();
    }
    void run() const { fn_(); }

private:
    const std::function<void()> &fn_;
    HandOver &handOver_;
};

// Receives the hand-overs on the UI thread.
class HandOverReceiver : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() != HandOverEvent::type())
            return QObject::event(e);
        static_cast<HandOverEvent *>(e)->run();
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
    // Qt's blocking connection: its wait and the reference count of its call
    // object are atomics inside Qt that thread checkers cannot see, so they
    // would take everything the UI thread did in fn for a race with what the
    // worker does after the hand-over.
    HandOver handOver;
    QCoreApplication::postEvent(handOverReceiver(), new HandOverEvent(fn, handOver));
    std::unique_lock lock(handOver.mutex);
    handOver.cv.wait(lock, [&] { return handOver.done; });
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

bool WorkerTask::start(Work work) {
    bool expected = false;
    if (!state_->running.compare_exchange_strong(expected, true))
        return false;
    state_->stopRequested = false;
    ++state_->threadsAlive;
    // The destructor waits for threadsAlive to drop, so `self` is alive until
    // then; a posted event whose receiver is deleted later is discarded.
    std::thread([state = state_, work = std::move(work), self = this] {
        work(state->stopRequested);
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
