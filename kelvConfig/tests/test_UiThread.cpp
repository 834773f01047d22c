// Worker threads and their hand-over of updates and message boxes to the UI thread.
#include "widgets/MessageBox.h"
#include "core/base/UiThread.h"
#include "support/MessageBoxRecorder.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs jobs on WorkerTask threads and checks how they meet the UI thread, which is the thread
// running the tests. runOnUiThread and showMessageBox return their result to the worker, so it
// gets on only while the test serves events, in waitForFinished or processEvents. A task takes a
// new job once its finished signal is being delivered.
TEST(UiThread, WorkerHandsOverUpdatesAndMessageBoxesAndWaits) {
    MessageBoxRecorder boxes;
    boxes.answerNext(QMessageBox::Cancel);
    std::atomic<bool> updateRanOnUi{false};
    std::atomic<int> answer{0};
    WorkerTask task;
    ASSERT_TRUE(task.start([&](const std::atomic<bool> &) {
        updateRanOnUi = runOnUiThread([] { return isUiThread(); });
        answer = showMessageBox("resetting flag is on", "warning", QMessageBox::Warning,
                                QMessageBox::Ok | QMessageBox::Cancel);
    }));
    task.waitForFinished();
    EXPECT_TRUE(updateRanOnUi);
    EXPECT_EQ(answer, QMessageBox::Cancel);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "warning");
}

TEST(UiThread, OneRunAtATimeUntilItsFinishIsDelivered) {
    WorkerTask task;
    std::atomic<bool> release{false};
    ASSERT_TRUE(task.start([&](const std::atomic<bool> &) {
        while (!release)
            QThread::msleep(1);
    }));
    EXPECT_FALSE(task.start([](const std::atomic<bool> &) {}));
    int runs = 1;
    bool runningInHandler = true;
    QObject::connect(&task, &WorkerTask::finished, [&] {
        runningInHandler = task.isRunning();
        // The second pass ends in this handler too; runs is 2 by then, so no third one starts.
        if (runs == 1 && task.start([](const std::atomic<bool> &) {})) // the next pass, started at once
            ++runs;
    });
    release = true;
    task.waitForFinished();
    EXPECT_FALSE(runningInHandler);
    // The first wait may return with the pass started in the handler still running.
    task.waitForFinished();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(task.isRunning());
}

TEST(UiThread, DestroyingATaskStopsItWithoutDeadlockOnHandOvers) {
    auto *task = new WorkerTask;
    std::atomic<int> handOvers{0};
    ASSERT_TRUE(task->start([&](const std::atomic<bool> &stop) {
        while (!stop) {
            runOnUiThread([&] { ++handOvers; });
            QThread::msleep(1);
        }
        runOnUiThread([&] { ++handOvers; }); // one more while the owner is being destroyed
    }));
    // The hand-over runs on this thread, so without serving events the counter would stay 0
    // forever.
    while (handOvers == 0)
        QCoreApplication::processEvents();
    delete task;
    SUCCEED();
}

} // namespace
