#include "Concurrent.h"

#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void runConcurrently(int count, int threads, const std::function<void(int index)> &work,
                     const std::function<void(int done)> &progress) {
    if (count <= 0)
        return;
    QEventLoop loop;
    std::atomic<int> next{0};
    int done = 0;
    const auto finishedOne = [&] {
        ++done;
        if (progress)
            progress(done);
        if (done == count)
            loop.quit();
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < std::clamp(threads, 1, count); ++t)
        workers.emplace_back([&] {
            for (int index = next++; index < count; index = next++) {
                work(index);
                QMetaObject::invokeMethod(&loop, finishedOne, Qt::QueuedConnection);
            }
        });
    loop.exec();
    for (std::thread &worker : workers)
        worker.join();
}
