#include "pending_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace kelv;
using namespace std::chrono_literals;

namespace {
const Mac kA{0x02, 0, 0, 0, 0, 0x0A};
const Mac kB{0x02, 0, 0, 0, 0, 0x0B};
} // namespace

TEST(PendingReads, OwnReplyCompletesTheRead) {
    PendingReads pending;
    auto *read = pending.enlist(kA, 0x0206);
    pending.arm(read);
    EXPECT_EQ(pending.deliver(kA, 0x0206, 77), 1);
    EXPECT_EQ(pending.wait(read, 0ms), 77u);
    EXPECT_EQ(pending.size(), 0u);
}

TEST(PendingReads, ForeignRepliesDoNotCompleteARead) {
    PendingReads pending;
    auto *read = pending.enlist(kA, 0x0206);
    pending.arm(read);
    EXPECT_EQ(pending.deliver(kB, 0x0206, 1), 0) << "other switch";
    EXPECT_EQ(pending.deliver(kA, 0x0207, 2), 0) << "other register";
    EXPECT_EQ(pending.wait(read, 20ms), std::nullopt);
}

TEST(PendingReads, ReplyBeforeTheRequestWasSentIsNotTaken) {
    PendingReads pending;
    auto *read = pending.enlist(kA, 0x0100);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 0) << "a late reply to an earlier read";
    pending.arm(read);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 6), 1);
    EXPECT_EQ(pending.wait(read, 0ms), 6u);
}

TEST(PendingReads, LateReplyAfterATimeOutIsDropped) {
    PendingReads pending;
    auto *first = pending.enlist(kA, 0x0100);
    pending.arm(first);
    EXPECT_EQ(pending.wait(first, 10ms), std::nullopt);
    auto *next = pending.enlist(kA, 0x0101);
    pending.arm(next);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 9), 0) << "nobody waits for the first register any more";
    EXPECT_EQ(pending.wait(next, 10ms), std::nullopt);
}

TEST(PendingReads, RegisterKeyUsesItsLow16Bits) {
    PendingReads pending;
    auto *read = pending.enlist(kA, 0x10206);
    pending.arm(read);
    EXPECT_EQ(pending.deliver(kA, 0x0206, 3), 1);
    EXPECT_EQ(pending.wait(read, 0ms), 3u);
}

TEST(PendingReads, ConcurrentReadsEachGetTheirOwnValue) {
    PendingReads pending;
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> wrong{0}, missing{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&, t] {
            const Mac mac{0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(t)};
            for (int r = 0; r < kRounds; ++r) {
                auto *read = pending.enlist(mac, r);
                pending.arm(read);
                const auto value = pending.wait(read, 5s);
                if (!value)
                    ++missing;
                else if (*value != static_cast<std::uint32_t>(t * 100000 + r))
                    ++wrong;
            }
        });
    }
    // A switch side that answers everything it sees, plus stray replies.
    std::atomic<bool> done{false};
    std::thread answerer([&] {
        std::vector<int> next(kThreads, 0);
        while (!done) {
            for (int t = 0; t < kThreads; ++t) {
                const Mac mac{0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(t)};
                pending.deliver(mac, 0xFFFF, 0xBAD); // replies nobody asked for
                pending.deliver(Mac{0x04, 0, 0, 0, 0, 0}, next[t], 0xBAD);
                if (pending.deliver(mac, next[t], static_cast<std::uint32_t>(t * 100000 + next[t])) > 0)
                    ++next[t];
            }
            std::this_thread::yield();
        }
    });
    for (auto &r : readers)
        r.join();
    done = true;
    answerer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(missing, 0);
}

// A get carries no request number: what keeps an earlier get's reply from
// answering a later get of the same register is the quiet time after it.
TEST(PendingReads, AfterATimeOutTheRegisterTakesNoReplyUntilItsLateWindowEnds) {
    PendingReads pending(10s, 0ms);
    auto *first = pending.enlist(kA, 0x0100);
    pending.arm(first);
    EXPECT_EQ(pending.wait(first, 1ms), std::nullopt);

    auto *again = pending.enlist(kA, 0x0100);
    pending.arm(again);
    auto *other = pending.enlist(kA, 0x0101);
    pending.arm(other);
    auto *otherSwitch = pending.enlist(kB, 0x0100);
    pending.arm(otherSwitch);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 1), 0) << "the first get's late reply, or this one's: nobody can tell";
    EXPECT_EQ(pending.deliver(kA, 0x0101, 2), 1);
    EXPECT_EQ(pending.deliver(kB, 0x0100, 3), 1);
    EXPECT_EQ(pending.wait(again, 1ms), std::nullopt);
    EXPECT_EQ(pending.wait(other, 0ms), 2u);
    EXPECT_EQ(pending.wait(otherSwitch, 0ms), 3u);
}

// A read after a time-out asks at once. Each of the timed-out read's
// requests may still be answered, with a value from before: a value is the
// answer once more replies since the read asked carried it than that.
TEST(PendingReads, AReadAfterATimeOutTakesAValueOnlyWhenMoreRepliesCarriedItThanCouldBeLate) {
    PendingReads pending(10s, 0ms);
    auto *first = pending.enlist(kA, 0x0100, 1ms);
    pending.arm(first);
    pending.arm(first); // asked twice
    ASSERT_EQ(pending.wait(first, 1ms), std::nullopt);

    auto *next = pending.enlist(kA, 0x0100);
    pending.arm(next);
    bool askAgain = false;
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 0) << "round " << round << ": a late reply may carry 5";
        askAgain = false;
        EXPECT_EQ(pending.wait(next, 1s, &askAgain), std::nullopt);
        ASSERT_TRUE(askAgain) << "round " << round << ": asked again, not held until the late window ends";
        pending.arm(next);
    }
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 1) << "three replies of 5, at most two late";
    EXPECT_EQ(pending.wait(next, 0ms), 5u);
}

TEST(PendingReads, ACopyOfAReplyDoesNotAnswerAReadAfterAWriteOfTheRegister) {
    PendingReads pending(0ms, 10s);
    auto *first = pending.enlist(kA, 0x0100);
    pending.arm(first);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 4), 1);
    EXPECT_EQ(pending.wait(first, 0ms), 4u);

    pending.noteWrite(kA, 0x0101);
    auto *other = pending.enlist(kA, 0x0101);
    pending.arm(other);
    EXPECT_EQ(pending.deliver(kA, 0x0101, 2), 1) << "no reply of that register to copy";
    EXPECT_EQ(pending.wait(other, 0ms), 2u);

    pending.noteWrite(kA, 0x0100);
    auto *afterWrite = pending.enlist(kA, 0x0100);
    pending.arm(afterWrite);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 4), 0) << "the copy of the value before the write";
    EXPECT_EQ(pending.wait(afterWrite, 1ms), std::nullopt);
}

// After a write the read need not wait for the fence: a reply with another
// value than the one a copy would repeat is the switch's answer.
TEST(PendingReads, AfterAWriteAnotherValueIsTakenAtOnceAndTheSameValueIsAskedAgain) {
    PendingReads pending(0ms, 30ms);
    auto *first = pending.enlist(kA, 0x0100);
    pending.arm(first);
    ASSERT_EQ(pending.deliver(kA, 0x0100, 4), 1);
    ASSERT_EQ(pending.wait(first, 0ms), 4u);
    pending.noteWrite(kA, 0x0100);

    auto *changed = pending.enlist(kA, 0x0100);
    pending.arm(changed);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 1) << "no copy of 4";
    bool askAgain = false;
    EXPECT_EQ(pending.wait(changed, 0ms, &askAgain), 5u);
    EXPECT_FALSE(askAgain);

    pending.noteWrite(kA, 0x0100); // the fence now guards 5, the last reply
    auto *same = pending.enlist(kA, 0x0100);
    pending.arm(same);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 0) << "the copy of 5, or the switch kept 5: nobody can tell yet";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(pending.wait(same, 1s, &askAgain), std::nullopt);
    EXPECT_TRUE(askAgain) << "asked again once the fence ended, not at the time-out";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 0) << "not armed until the request goes out again";
    pending.arm(same);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 1) << "after the fence any reply is the answer";
    askAgain = false;
    EXPECT_EQ(pending.wait(same, 0ms, &askAgain), 5u);
    EXPECT_FALSE(askAgain);
}

TEST(PendingReads, AnUnsentReadLeavesNoQuietTime) {
    PendingReads pending(10s, 0ms);
    auto *unsent = pending.enlist(kA, 0x0100);
    EXPECT_EQ(pending.wait(unsent, 0ms), std::nullopt);
    auto *next = pending.enlist(kA, 0x0100);
    pending.arm(next);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 6), 1);
    EXPECT_EQ(pending.wait(next, 0ms), 6u);
}

// A read that asked more than once leaves echoes: the replies to its other
// requests, which carry a value from before and may still come.
namespace {
struct AskedTwice {
    PendingReads pending{50ms, 0ms};
    PendingReads::Read *ask(int reg, std::uint32_t answer) {
        auto *read = pending.enlist(kA, reg, 20ms); // lifetime 70 ms
        pending.arm(read);
        pending.arm(read); // the request went out again
        EXPECT_EQ(pending.deliver(kA, reg, answer), 1);
        EXPECT_EQ(pending.wait(read, 0ms), answer);
        return read;
    }
};
} // namespace

TEST(PendingReadsEchoes, AnEchoNeverAnswersTheNextReadOfTheRegister) {
    AskedTwice t;
    t.ask(0x0700, 1);
    auto *next = t.pending.enlist(kA, 0x0700, 20ms);
    t.pending.arm(next);
    EXPECT_EQ(t.pending.deliver(kA, 0x0700, 1), 0) << "the echo, with the counter's older value";
    EXPECT_EQ(t.pending.deliver(kA, 0x0700, 2), 1) << "its one echo came: the next reply is the answer";
    EXPECT_EQ(t.pending.wait(next, 0ms), 2u);

    auto *other = t.pending.enlist(kA, 0x0701, 20ms);
    t.pending.arm(other);
    EXPECT_EQ(t.pending.deliver(kA, 0x0701, 3), 1) << "other registers are not held back";
    EXPECT_EQ(t.pending.wait(other, 0ms), 3u);
}

TEST(PendingReadsEchoes, TheNextReadWaitsUntilAnEchoThatNeverComesIsLost) {
    AskedTwice t;
    t.ask(0x0700, 1);
    const auto before = std::chrono::steady_clock::now();
    t.pending.waitUntilTrusted(kA, 0x0700);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 60ms) << "the read's lifetime after its last request";
    auto *next = t.pending.enlist(kA, 0x0700, 20ms);
    t.pending.arm(next);
    EXPECT_EQ(t.pending.deliver(kA, 0x0700, 2), 1);
    EXPECT_EQ(t.pending.wait(next, 0ms), 2u);
}

TEST(PendingReadsEchoes, TheEchoThatCameEndsTheWaitOfTheNextRead) {
    AskedTwice t;
    t.ask(0x0700, 1);
    std::thread echo([&] {
        std::this_thread::sleep_for(5ms);
        t.pending.deliver(kA, 0x0700, 1);
    });
    t.pending.waitUntilTrusted(kA, 0x0700);
    echo.join();
    auto *next = t.pending.enlist(kA, 0x0700, 20ms);
    t.pending.arm(next);
    EXPECT_EQ(t.pending.deliver(kA, 0x0700, 2), 1) << "no echo is left";
    EXPECT_EQ(t.pending.wait(next, 0ms), 2u);
}

// After a write the echoes are fenced by their value: another value is the
// switch's answer at once; the old value only when more rounds of asking got
// it than there can be repeats (one echo and one copy here).
TEST(PendingReadsEchoes, AfterAWriteOnlyTheOldValueIsAskedAgainUntilItIsSure) {
    AskedTwice t;
    t.ask(0x0307, 4);
    t.pending.noteWrite(kA, 0x0307);

    auto *readBack = t.pending.enlist(kA, 0x0307, 2s);
    t.pending.arm(readBack);
    EXPECT_EQ(t.pending.deliver(kA, 0x0307, 5), 1) << "the written value: no echo carries it";
    EXPECT_EQ(t.pending.wait(readBack, 0ms), 5u);

    auto *lost = t.pending.enlist(kA, 0x0307, 2s); // as if the write had been lost
    t.pending.arm(lost);
    const std::uint32_t old = 4;
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(t.pending.deliver(kA, 0x0307, old), 0) << "round " << round << ": an echo or a copy of 4";
        bool askAgain = false;
        EXPECT_EQ(t.pending.wait(lost, 1s, &askAgain), std::nullopt);
        ASSERT_TRUE(askAgain) << "round " << round;
        t.pending.arm(lost);
    }
    EXPECT_EQ(t.pending.deliver(kA, 0x0307, old), 1) << "three rounds of 4: the switch holds 4";
    EXPECT_EQ(t.pending.wait(lost, 0ms), 4u);
}

// A write of the value the register held: the read-back gets the old value,
// which only a copy of the last reply could repeat. From a switch that sent
// no copies lately one more round settles it at once; from one that did, the
// next round waits until that copy can no longer come.
TEST(PendingReadsEchoes, AfterAWriteOfTheSameValueTheReadBackAsksAgainAtOnceUnlessCopiesCameLately) {
    for (const bool copiesCameLately : {false, true}) {
        SCOPED_TRACE(copiesCameLately ? "copies came lately" : "no copies came");
        PendingReads pending(0ms, 300ms);
        if (copiesCameLately)
            pending.deliver(kA, 0x0200, 1); // a reply nobody asked for: this switch's replies come twice
        auto *first = pending.enlist(kA, 0x0006, 1s);
        pending.arm(first);
        ASSERT_EQ(pending.deliver(kA, 0x0006, 0x40), 1);
        ASSERT_EQ(pending.wait(first, 0ms), 0x40u);
        pending.noteWrite(kA, 0x0006);

        auto *readBack = pending.enlist(kA, 0x0006, 1s);
        pending.arm(readBack);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pending.deliver(kA, 0x0006, 0x40), 0) << "the answer, or the copy of the last reply";
        bool askAgain = false;
        EXPECT_EQ(pending.wait(readBack, 1s, &askAgain), std::nullopt);
        ASSERT_TRUE(askAgain);
        const auto askedAfter = std::chrono::steady_clock::now() - start;
        if (copiesCameLately)
            EXPECT_GE(askedAfter, 250ms) << "asked before the copy window ended";
        else
            EXPECT_LT(askedAfter, 250ms) << "waited for a copy that this switch does not send";
        pending.arm(readBack);
        EXPECT_EQ(pending.deliver(kA, 0x0006, 0x40), 1) << "two rounds of 0x40, at most one of them a copy";
        EXPECT_EQ(pending.wait(readBack, 0ms), 0x40u);
    }
}

// Every write leaves the copy of the register's last reply fenced for its
// copy window; the fences of later writes do not end the earlier ones.
TEST(PendingReadsEchoes, EachWriteFencesTheCopyOfTheReplyBeforeItUntilItsCopyWindowEnds) {
    PendingReads pending(0ms, 10s);
    for (std::uint32_t value = 1; value <= 3; ++value) {
        auto *read = pending.enlist(kA, 0x0307, 1s);
        pending.arm(read);
        ASSERT_EQ(pending.deliver(kA, 0x0307, value), 1) << "no copy of an earlier reply carries " << value;
        ASSERT_EQ(pending.wait(read, 0ms), value);
        pending.noteWrite(kA, 0x0307);
    }
    auto *readBack = pending.enlist(kA, 0x0307, 1s);
    pending.arm(readBack);
    EXPECT_EQ(pending.deliver(kA, 0x0307, 1), 0) << "the copy of the reply before the first write";
    EXPECT_EQ(pending.deliver(kA, 0x0307, 2), 0) << "the copy of the reply before the second write";
    EXPECT_EQ(pending.deliver(kA, 0x0307, 4), 1) << "a value no fenced copy carries";
    EXPECT_EQ(pending.wait(readBack, 0ms), 4u);
}

TEST(PendingReadsEchoes, ASilentReadIsToldToSendAgainAtItsResendTime) {
    PendingReads pending;
    auto *read = pending.enlist(kA, 0x0100, 1s);
    pending.arm(read);
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t value = 0;
    EXPECT_EQ(pending.waitFor(read, start + 1s, start + 10ms, &value), PendingReads::Wake::SendAgain);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    pending.arm(read);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 9), 1) << "a reply to either request answers the read";
    EXPECT_EQ(pending.waitFor(read, start + 1s, start + 1s, &value), PendingReads::Wake::Replied);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(pending.size(), 0u);
}

// Asking again after a doubted reply leaves no echo: that request had its
// answer, so the next read of the register does not wait.
TEST(PendingReadsEchoes, ARoundThatWasAnsweredLeavesNoEcho) {
    PendingReads pending(10s, 50ms);
    auto *first = pending.enlist(kA, 0x0006, 1s);
    pending.arm(first);
    ASSERT_EQ(pending.deliver(kA, 0x0006, 0x40), 1);
    ASSERT_EQ(pending.wait(first, 0ms), 0x40u);
    pending.noteWrite(kA, 0x0006); // the same value again: the read-back is doubted

    auto *readBack = pending.enlist(kA, 0x0006, 1s);
    pending.arm(readBack);
    EXPECT_EQ(pending.deliver(kA, 0x0006, 0x40), 0);
    bool askAgain = false;
    EXPECT_EQ(pending.wait(readBack, 1s, &askAgain), std::nullopt);
    ASSERT_TRUE(askAgain);
    pending.arm(readBack);
    EXPECT_EQ(pending.deliver(kA, 0x0006, 0x40), 1);
    EXPECT_EQ(pending.wait(readBack, 0ms), 0x40u);

    const auto before = std::chrono::steady_clock::now();
    pending.waitUntilTrusted(kA, 0x0006);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "no echo holds the register back";
}

// Copies of replies, whatever changed on the switch: a reply may come twice,
// the copy within the copy window of its original.
class ReplyCopies : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    PendingReads pending{0ms, 10s};
    // Completes a read of 0x0100 with `value`.
    void readOnce(std::uint32_t value) {
        auto *read = pending.enlist(kA, 0x0100);
        pending.arm(read);
        ASSERT_EQ(pending.deliver(kA, 0x0100, value), 1);
        ASSERT_EQ(pending.wait(read, 0ms), value);
    }
    // The next read asks again at once when told to; the answer it then takes.
    std::optional<std::uint32_t> askAgainWith(PendingReads::Read *read, std::uint32_t value) {
        bool askAgain = false;
        EXPECT_EQ(pending.wait(read, 1s, &askAgain), std::nullopt);
        EXPECT_TRUE(askAgain) << "a new request settles a possible copy at once";
        pending.arm(read);
        EXPECT_EQ(pending.deliver(kA, 0x0100, value), 1);
        return pending.wait(read, 0ms);
    }
};

// Whether the first reply a read gets after these earlier replies of its
// register (taken by a read, or with no read waiting) is its answer at once;
// if not, after how many such replies asking again at once settles it.
struct FirstReplyCase {
    const char *name;
    std::vector<std::pair<std::uint32_t, bool>> earlier; // value, taken by a read
    std::uint32_t reply;
    int doubted; // replies with its value not taken before the read asks again
};

class FirstReply : public ReplyCopies, public ::testing::WithParamInterface<FirstReplyCase> {};

TEST_P(FirstReply, IsTheAnswerUnlessItMayRepeatAnOlderReply) {
    for (const auto &[value, taken] : GetParam().earlier) {
        if (taken)
            readOnce(value);
        else
            ASSERT_EQ(pending.deliver(kA, 0x0100, value), 0);
    }
    const FirstReplyCase &c = GetParam();
    auto *next = pending.enlist(kA, 0x0100);
    pending.arm(next);
    for (int i = 0; i < c.doubted; ++i)
        ASSERT_EQ(pending.deliver(kA, 0x0100, c.reply), 0) << "reply " << i << " may repeat an older one";
    if (c.doubted == 0) {
        EXPECT_EQ(pending.deliver(kA, 0x0100, c.reply), 1);
        EXPECT_EQ(pending.wait(next, 0ms), c.reply);
        return;
    }
    const auto start = Clock::now();
    EXPECT_EQ(askAgainWith(next, c.reply), c.reply) << "one more reply since it asked than there can be copies";
    EXPECT_LT(Clock::now() - start, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstReply,
    ::testing::Values(
        // Copy or answer, the last reply's value is what the switch held when the read asked.
        FirstReplyCase{"TheLastValueAgain", {{4, true}}, 4, 0},
        FirstReplyCase{"TheLastValueOnceItsCopyCame", {{4, true}, {4, false}}, 4, 0},
        FirstReplyCase{"AValueNoEarlierReplyHad", {{4, true}}, 5, 0},
        // Whatever changed on the switch, an older value may be a copy.
        FirstReplyCase{"AnOlderValue", {{4, true}, {5, true}}, 4, 1},
        FirstReplyCase{"AnOlderValueThatCameTwice", {{4, true}, {4, false}, {5, true}}, 4, 2},
        // More replies than requests: its replies come twice, and the last one's copy may still come.
        FirstReplyCase{"TheLastValueFromASwitchWhoseRepliesComeTwice", {{4, true}, {4, false}, {7, true}}, 7, 1}),
    [](const ::testing::TestParamInfo<FirstReplyCase> &p) { return std::string(p.param.name); });

TEST_F(ReplyCopies, AReplyThatArrivedBeforeTheRequestWentOutIsNotItsAnswer) {
    readOnce(4);
    const auto copyArrived = Clock::now() - 1ms;
    auto *next = pending.enlist(kA, 0x0100);
    pending.arm(next);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 3, copyArrived), 0) << "handed over after the request, arrived before";
    EXPECT_EQ(pending.deliver(kA, 0x0100, 5), 1);
    EXPECT_EQ(pending.wait(next, 0ms), 5u);
}

TEST_F(ReplyCopies, CopiesOfDifferentRepliesDoNotAddUp) {
    readOnce(1);
    readOnce(2);
    readOnce(3);
    auto *next = pending.enlist(kA, 0x0100);
    pending.arm(next);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 1), 0) << "the copy of 1";
    bool askAgain = false;
    EXPECT_EQ(pending.wait(next, 1s, &askAgain), std::nullopt);
    ASSERT_TRUE(askAgain);
    pending.arm(next);
    EXPECT_EQ(pending.deliver(kA, 0x0100, 2), 0) << "the copy of 2: one round of 2 is not enough";
    EXPECT_EQ(askAgainWith(next, 2), 2u);
}

// After a time-out: a read asks within its own time-out, whatever is left of
// the quiet time, and the quiet time ends when every request was answered.
TEST(PendingReadsTimeOut, AReadInTheQuietTimeAsksAndTimesOutOnItsOwnTimeOut) {
    PendingReads pending(10s, 5ms);
    auto *first = pending.enlist(kA, 0x0100, 1ms);
    pending.arm(first);
    ASSERT_EQ(pending.wait(first, 1ms), std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    auto *next = pending.enlist(kA, 0x0100, 50ms);
    pending.arm(next);
    std::uint32_t value = 0;
    EXPECT_EQ(pending.waitFor(next, start + 50ms, start + 10ms, &value), PendingReads::Wake::SendAgain);
    pending.arm(next);
    EXPECT_EQ(pending.waitFor(next, start + 50ms, start + 50ms, &value), PendingReads::Wake::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "not held until the quiet time ends";

    auto *other = pending.enlist(kA, 0x0101);
    pending.arm(other);
    EXPECT_EQ(pending.deliver(kA, 0x0101, 3), 1) << "other registers are not held back";
    EXPECT_EQ(pending.wait(other, 0ms), 3u);
}

TEST(PendingReadsTimeOut, TheQuietTimeEndsWhenEveryRequestWasAnsweredAndNotByACopy) {
    for (const bool secondLateReplyCame : {false, true}) {
        SCOPED_TRACE(secondLateReplyCame ? "both late replies came" : "one late reply and its copy came");
        PendingReads pending(10s, 5ms);
        pending.deliver(kA, 0x0200, 1); // a reply nobody asked for: this switch's replies come twice
        auto *first = pending.enlist(kA, 0x0100, 1ms);
        pending.arm(first);
        pending.arm(first); // asked twice
        ASSERT_EQ(pending.wait(first, 1ms), std::nullopt);
        EXPECT_EQ(pending.deliver(kA, 0x0100, 7), 0) << "late";
        EXPECT_EQ(pending.deliver(kA, 0x0100, 7), 0) << "its copy counts for nothing";
        std::this_thread::sleep_for(10ms);
        if (secondLateReplyCame) {
            EXPECT_EQ(pending.deliver(kA, 0x0100, 7), 0) << "the second request's late reply";
        }
        auto *next = pending.enlist(kA, 0x0100);
        pending.arm(next);
        EXPECT_EQ(pending.deliver(kA, 0x0100, 8), secondLateReplyCame ? 1 : 0);
        if (secondLateReplyCame) {
            EXPECT_EQ(pending.wait(next, 0ms), 8u);
        }
    }
}

// The late reply of a timed-out read lands after many replies of the value
// the register changed to, from a switch that never sent copies: those
// replies are older than it now, yet the reads after it, answered at once,
// each take the new value with a few requests and no wait.
namespace {
constexpr int kLateReg = 0x0318;

struct Answered {
    std::optional<std::uint32_t> value;
    int requests = 0;
};

// One read of kLateReg from a switch that answers each of its requests at
// once with `value`, for as many rounds of asking as it wants, a bounded
// number at most.
Answered readAnsweredAtOnce(PendingReads &pending, std::uint32_t value, std::chrono::milliseconds timeout) {
    Answered got;
    auto *read = pending.enlist(kA, kLateReg, timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool afterReply = false;
    for (int round = 0; round < 50; ++round) {
        const int requests = pending.requestsDue(read, afterReply);
        for (int i = 0; i < requests; ++i)
            pending.arm(read);
        for (int i = 0; i < requests; ++i)
            pending.deliver(kA, kLateReg, value);
        got.requests += requests;
        bool askAgain = false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        got.value = pending.wait(read, std::max(left, 0ms), &askAgain);
        if (!askAgain)
            return got;
        afterReply = true;
    }
    ADD_FAILURE() << "still asking after " << got.requests << " requests";
    pending.wait(read, 0ms);
    return got;
}
} // namespace

TEST(PendingReadsTimeOut, ALateReplyAmongManyOfTheNewValueNeitherStormsNorStarvesTheReadsAfterIt) {
    constexpr std::uint32_t kOld = 0x1111, kNew = 0x2222;
    const std::chrono::milliseconds copyWindow = 1s; // everything below happens within it
    PendingReads pending(10s, copyWindow);
    auto *lost = pending.enlist(kA, kLateReg, 1ms);
    pending.arm(lost);
    ASSERT_EQ(pending.wait(lost, 1ms), std::nullopt) << "its reply, with kOld, is still to come";

    for (int i = 0; i < 100; ++i) {
        const Answered got = readAnsweredAtOnce(pending, kNew, 2s);
        ASSERT_EQ(got.value, kNew) << "read " << i << " while the late reply is awaited";
    }
    EXPECT_EQ(pending.deliver(kA, kLateReg, kOld), 0) << "the late reply, the last of the quiet time";

    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Answered got = readAnsweredAtOnce(pending, kNew, 2s);
        EXPECT_EQ(got.value, kNew) << "read " << i << " after the late reply";
        EXPECT_LE(got.requests, 4) << "read " << i << ": one for each reply that may still repeat a value, and one";
        EXPECT_LT(std::chrono::steady_clock::now() - start, copyWindow / 2) << "read " << i << " waited for a copy";
    }
}

// A read that timed out leaves its register quiet until its requests can no
// longer be answered. Reads answered at once meanwhile must not carry that
// quiet time on with their own requests: polled without a pause, the
// register would stay quiet, and every read cost a round per request of the
// lost read, for good.
TEST(PendingReadsTimeOut, ReadsAnsweredAtOnceDuringTheQuietTimeEndItWithTheLostRequests) {
    constexpr std::uint32_t kNew = 0x2222;
    constexpr auto kLateWindow = 100ms;
    PendingReads pending(kLateWindow, 2ms);
    auto *lost = pending.enlist(kA, kLateReg, 1ms);
    for (int i = 0; i < 5; ++i)
        pending.arm(lost);
    ASSERT_EQ(pending.wait(lost, 1ms), std::nullopt);
    // Its requests can be answered until then, and are kept a while longer.
    const auto quietEnds = std::chrono::steady_clock::now() + kLateWindow + kPruneSlack;

    const auto pollEnds = quietEnds + 3 * (kLateWindow + kPruneSlack);
    int readsAfter = 0;
    while (std::chrono::steady_clock::now() < pollEnds) {
        const bool quietOver = std::chrono::steady_clock::now() > quietEnds + 50ms;
        const Answered got = readAnsweredAtOnce(pending, kNew, 100ms);
        ASSERT_EQ(got.value, kNew);
        if (quietOver) {
            ++readsAfter;
            EXPECT_EQ(got.requests, 1) << "a read after the lost requests' time still asks as in the quiet time";
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(readsAfter, 0);
}
