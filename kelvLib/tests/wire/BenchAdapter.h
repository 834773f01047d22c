// Opens the test bench's adapter (named in $KELV_BENCH_ADAPTER) through the
// library's exports, once per test program.
#pragma once

#include "kelvLib.h"
#include "SimControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace kelvtest {

inline int benchAdapterIndex() {
    const char *name = std::getenv("KELV_BENCH_ADAPTER");
    if (!name)
        return -1;
    for (int i = 0; i < getAdapterNum(); ++i)
        if (std::strcmp(getAdapterName(i), name) == 0)
            return i;
    return -1;
}

// Polls `done` until it holds or `limit` passes.
inline bool eventually(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline int switchCount() {
    int n = 0;
    switchDatabaseGetTotalNumber(&n);
    return n;
}

inline int linkCount() {
    int n = 0;
    linkDatabaseGetTotalNumber(&n);
    return n;
}

// Opens the bench adapter before the first test, with the hello interval
// given; fails the whole program if the bench is not there.
class BenchEnvironment : public ::testing::Environment {
public:
    explicit BenchEnvironment(int helloIntervalSeconds) : interval_(helloIntervalSeconds) {}
    void SetUp() override {
        const int index = benchAdapterIndex();
        ASSERT_GE(index, 0) << "no bench adapter; run through scripts/bench-run.sh";
        ASSERT_EQ(getAdapterNum(), 1) << "only the bench adapter may be visible to the test";
        helloGeneratorSetHelloInterval(interval_);
        ASSERT_EQ(setAdapter(index), 0);
        ASSERT_EQ(isDriveInit(), 1);
    }

private:
    int interval_;
};

} // namespace kelvtest
