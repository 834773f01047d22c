// The test bench for GoogleTest programs (they link GTest themselves): off a
// bench every test is skipped with a note and no adapter is opened; on one,
// the library opens the bench adapter before the first test.
#pragma once

#include "BenchAdapter.h"
#include "DemoNetwork.h"
#include "LibraryDatabases.h"
#include "SimControl.h"

#include "kelvLib.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelvtest {

// Only the gate, for programs whose tests run the programs themselves.
class BenchGate : public ::testing::Environment {
public:
    void SetUp() override {
        if (!benchAdapterName())
            GTEST_SKIP() << OffBenchNote;
        ASSERT_GE(benchAdapterIndex(), 0) << "the library does not offer the bench adapter " << *benchAdapterName();
    }
};

// The gate, then the bench adapter opened through the library with the
// hello interval given; fails the whole program if the bench is broken.
class BenchEnvironment : public ::testing::Environment {
public:
    explicit BenchEnvironment(int helloIntervalSeconds) : interval_(helloIntervalSeconds) {}
    void SetUp() override {
        if (!benchAdapterName())
            GTEST_SKIP() << OffBenchNote;
        const int index = benchAdapterIndex();
        ASSERT_GE(index, 0) << "the library does not offer the bench adapter " << *benchAdapterName();
        ASSERT_EQ(getAdapterNum(), 1) << "only the bench adapter may be visible to the test";
        helloGeneratorSetHelloInterval(interval_);
        ASSERT_EQ(setAdapter(index), 0);
        ASSERT_EQ(isDriveInit(), 1);
    }

private:
    int interval_;
};

// A test on the demo network: its simulator, every fault off.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.emplace(kelvsim::SimControl::fromEnvironment());
        demo::clearFaults(*sim);
    }

    std::optional<kelvsim::SimControl> sim;
};

} // namespace kelvtest
