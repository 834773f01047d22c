#include "core/base/UiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <thread>

bool isUiThread() {
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnUiThreadVoid(const std::function<void()> &fn) {
    if (isUiThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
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
