/*
 * Passes work between the UI thread and a detached worker thread. A call from another thread is
 * queued to the application object and blocks until it has run there. A worker task runs one job
 * at a time and shares two atomic flags with its thread: one says a job is running, the other asks
 * it to stop, which the job has to poll itself.
 */
#include "UiThread.h"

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
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};

WorkerTask::WorkerTask(QObject *parent) : QObject(parent), state_(std::make_shared<State>()) {}

WorkerTask::~WorkerTask() {
    requestStop();
    waitForFinished();
}

bool WorkerTask::start(Work work) {
    bool expected = false;
    // The exchange lets one caller claim the task; a start during a running job returns false and
    // drops its work.
    if (!state_->running.compare_exchange_strong(expected, true))
        return false;
    state_->stopRequested = false;
    // The destructor waits for `running` to drop, so `this` is alive until
    // then; a posted event whose receiver is deleted later is discarded.
    std::thread([state = state_, work = std::move(work), self = this] {
        work(state->stopRequested);
        QMetaObject::invokeMethod(
            self,
            [state, self] {
                while (state->running.load())
                    std::this_thread::yield(); // the worker is past its last step
                emit self->finished();
            },
            Qt::QueuedConnection);
        state->running = false;
    }).detach();
    return true;
}

bool WorkerTask::isRunning() const { return state_->running.load(); }

void WorkerTask::requestStop() { state_->stopRequested = true; }

void WorkerTask::waitForFinished() {
    while (state_->running.load()) {
        // The job may be blocked in runOnUiThreadVoid, so the UI thread must keep handling events
        // while it waits or both would hang.
        if (isUiThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(5);
    }
}
