// The exported interface before any adapter is open.
#include "kelvLib.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(ExportsBeforeSetAdapter, NothingIsSentAndReadsFailAtOnce) {
    EXPECT_EQ(isDriveInit(), 0);
    const unsigned char mac[6] = {2, 0, 0, 0, 0, 1};
    int value = 1234;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opGetSwitchRegister(mac, 1, 0x0206, &value), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "must not wait for a reply";
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(opSetSwitchRegister(mac, 1, 0x0206, 5), 0);
    EXPECT_EQ(packetConstructorHello(1), 0);
}

TEST(ExportsBeforeSetAdapter, AdapterTableBounds) {
    const int n = getAdapterNum();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, KELV_MAX_ADAPTERS);
    EXPECT_EQ(getAdapterName(n), nullptr);
    EXPECT_EQ(getAdapterName(-1), nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_NE(getAdapterName(i), nullptr);
    EXPECT_EQ(setAdapter(n), -1);
    EXPECT_EQ(isDriveInit(), 0);
}

TEST(ExportsBeforeSetAdapter, EmptyDatabasesAndUntouchedOutputs) {
    int count = -5;
    EXPECT_EQ(switchDatabaseGetTotalNumber(&count), &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(linkDatabaseGetTotalNumber(&count), &count);
    EXPECT_EQ(count, 0);
    unsigned char mac[6] = {9, 9, 9, 9, 9, 9};
    int a = 7, b = 7, c = 7;
    EXPECT_EQ(switchDatabaseGetEntry(0, mac, &a, &b, &c), -1);
    EXPECT_EQ(linkDatabaseGetEntry(0, mac, &a, mac, &b, &c), -1);
    EXPECT_EQ(a + b + c, 21);
    EXPECT_EQ(mac[0], 9);
}

TEST(ExportsBeforeSetAdapter, HelloSettings) {
    int v = 0;
    EXPECT_EQ(*helloGeneratorGetHelloInterval(&v), 100);
    EXPECT_EQ(*helloGeneratorGetAuthKey(&v), KELV_DEFAULT_AUTH_KEY);
    EXPECT_EQ(uiSetHelloInterval(7), 7);
    EXPECT_EQ(*helloGeneratorGetHelloInterval(&v), 7);
    EXPECT_EQ(helloGeneratorSetAuthKey(0x4321), 0x4321);
    EXPECT_EQ(*helloGeneratorGetAuthKey(&v), 0x4321);
    EXPECT_EQ(addUnitcast("02:00:00:00:00:01", 1), 1);
    EXPECT_EQ(addUnitcast("bad", 1), -1);
    EXPECT_EQ(resetUnitcast(), 0);
    EXPECT_EQ(addUnitcast("02:00:00:00:00:01", 1), 1);
}
