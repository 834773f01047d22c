// Work on worker threads, and the hand-over of list updates and message
// boxes from a worker to the user-interface thread.
//
// A worker never touches a widget: it wraps each update in runOnUiThread(),
// which runs it on the UI thread and waits for it. On the UI thread itself
// the call runs at once. The UI thread must therefore never block waiting
// for a worker; WorkerTask::waitForFinished() keeps events flowing instead.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

bool isUiThread();

// Runs fn on the UI thread and returns once it has run.
void runOnUiThreadVoid(const std::function<void()> &fn);

template <typename Fn>
auto runOnUiThread(Fn &&fn) -> std::invoke_result_t<Fn> {
    using Result = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<Result>) {
        runOnUiThreadVoid(std::forward<Fn>(fn));
    } else {
        Result result{};
        runOnUiThreadVoid([&] { result = fn(); });
        return result;
    }
}

// One kind of background job (a discovery pass, a polling run): at most one
// run at a time. The work gets a flag that tells it to stop early.
class WorkerTask : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(const std::atomic<bool> &stopRequested)>;

    explicit WorkerTask(QObject *parent = nullptr);
    ~WorkerTask() override; // asks the work to stop and waits for it

    // Starts work on a new thread; returns false (and starts nothing) while
    // a previous run is still going, which lasts until its `finished` has
    // been delivered.
    bool start(Work work);
    bool isRunning() const;
    void requestStop();
    // Waits until the run has finished and `finished` has been delivered,
    // handling events on the UI thread (so the work's hand-overs run).
    void waitForFinished();

signals:
    void finished(); // emitted on the thread that owns this object

private:
    struct State;
    std::shared_ptr<State> state_;
};
