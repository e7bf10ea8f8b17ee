#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "engine/ValueHistory.h"

namespace {

// A wall clock on a whole minute, and a steady clock that has nothing to do with it.
constexpr time_t kWall = 1'800'000'000 - 1'800'000'000 % 60;
constexpr int64_t kSteady = 5'000;

// Samples of a machine with two processors, one drive and one adapter; every value of
// instance 0 is `v`, the second processor's load is `v + 1`.
CHostSamples Samples(uint64_t v) {
    CHostSamples s;
    s.m_arrCpuNames = {"_Total", "0", "1"};
    s.m_arrDiskNames = {"_Total", "/"};
    s.m_arrNetNames = {"_Total", "eth0"};
    s.m_arrCpuLoad = {v, v, v + 1};
    for (auto* a : {&s.m_arrDiskRead, &s.m_arrDiskReadTime, &s.m_arrDiskWrite,
                    &s.m_arrDiskWriteTime, &s.m_arrDiskFreeMB, &s.m_arrDiskFreePercent,
                    &s.m_arrNetReceive, &s.m_arrNetSend, &s.m_arrNetLink}) {
        *a = {v, v};
    }
    s.m_arrDiskFreeMB = {v, v};
    s.m_nProcesses = s.m_nThreads = s.m_nMemUsed = s.m_nMemPages = s.m_nMemPagefile = v;
    return s;
}

// Feeds one pass a second at seconds [from, to) after the start, value = second.
void Feed(ValueHistory& history, int from, int to, int step = 1) {
    for (int t = from; t < to; t += step) {
        history.AddPass(Samples(static_cast<uint64_t>(t)), kSteady + t, kWall + t);
    }
}

std::vector<HistoryPoint> Lines(const std::vector<HistoryPoint>& points) {
    std::vector<HistoryPoint> kept;
    for (const auto& p : points) {
        if (!p.gap) kept.push_back(p);
    }
    return kept;
}

int Gaps(const std::vector<HistoryPoint>& points) {
    int gaps = 0;
    for (const auto& p : points) gaps += p.gap ? 1 : 0;
    return gaps;
}

}  // namespace

TEST(ValueHistory, CodesAreExactForSmallValuesAndCloseForLargeOnes) {
    const uint64_t cases[] = {0,
                              1,
                              100,
                              2047,
                              2048,
                              2049,
                              4095,
                              1'000'000,
                              123456789,
                              1ull << 40,
                              (1ull << 40) - 1,
                              std::numeric_limits<uint64_t>::max()};
    for (uint64_t v : cases) {
        const uint16_t code = ValueHistory::Encode(v);
        EXPECT_NE(code, ValueHistory::kMissing) << v;
        const double back = ValueHistory::Decode(code);
        if (v < 2048) {
            EXPECT_EQ(back, static_cast<double>(v));
        } else {
            EXPECT_LE(std::abs(back - static_cast<double>(v)) / static_cast<double>(v), 0.0005)
                << v;
        }
    }
    // Larger values never get smaller codes: charts keep their order.
    EXPECT_LT(ValueHistory::Encode(2047), ValueHistory::Encode(2048));
    EXPECT_LT(ValueHistory::Encode(1'000'000), ValueHistory::Encode(1'001'000));
}

TEST(ValueHistory, PassesLandInTheirSecondAndOldOnesLeaveTheRing) {
    ValueHistory history;
    Feed(history, 0, 1000);
    const auto points = history.Points(CPULOAD, 0, HistorySpan::Minutes15);
    ASSERT_EQ(points.size(), 900u);
    EXPECT_EQ(Gaps(points), 0);
    EXPECT_EQ(points.front().time, kWall + 100);
    EXPECT_EQ(points.front().mean, 100);
    EXPECT_EQ(points.back().time, kWall + 999);
    EXPECT_EQ(points.back().mean, 999);
    EXPECT_EQ(history.LastPassTime(), kWall + 999);
    // Every twelve values of instance 0 are kept, each with its own number.
    for (int v = 0; v < RESOURCE_VALUE_COUNT; ++v) {
        const auto p = history.Points(static_cast<ResourceValue>(v), 0, HistorySpan::Minutes15);
        ASSERT_EQ(p.size(), 900u) << v;
        EXPECT_EQ(p[10].mean, v == DISKFREE ? 110.0 * 1048576 : 110.0) << v;
    }
}

TEST(ValueHistory, MinutesFoldLowestMeanAndHighestAtTheirBoundaries) {
    ValueHistory history;
    // Passes every 2 s from 0 to 178 s: three whole minutes (0..58, 60..118, 120..178).
    Feed(history, 0, 180, 2);
    // One more minute starts; the third is closed, the fourth still open.
    history.AddPass(Samples(7), kSteady + 181, kWall + 181);
    const auto hour = history.Points(CPULOAD, 0, HistorySpan::Hour);
    ASSERT_EQ(hour.size(), 4u);
    struct Expected {
        time_t time;
        double low, mean, high;
    } expected[] = {{kWall, 0, 29, 58},
                    {kWall + 60, 60, 89, 118},
                    {kWall + 120, 120, 149, 178},
                    {kWall + 180, 7, 7, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hour[i].time, expected[i].time) << i;
        EXPECT_EQ(hour[i].low, expected[i].low) << i;
        EXPECT_EQ(hour[i].mean, expected[i].mean) << i;
        EXPECT_EQ(hour[i].high, expected[i].high) << i;
    }
    const auto day = history.Points(CPULOAD, 0, HistorySpan::Day);
    EXPECT_EQ(day.size(), 4u);
}

TEST(ValueHistory, DayRingKeepsTheLast1440Minutes) {
    ValueHistory history;
    Feed(history, 0, 1500 * 60, 60);  // one pass a minute for 25 hours
    const auto day = history.Points(CPULOAD, 0, HistorySpan::Day);
    ASSERT_EQ(day.size(), 1440u);
    EXPECT_EQ(Gaps(day), 0);
    EXPECT_EQ(day.front().time, kWall + 60 * 60);
    EXPECT_EQ(day.back().time, kWall + 1499 * 60);
    EXPECT_NEAR(day.back().mean, 1499 * 60, 1499 * 60 * 0.0005);
    EXPECT_EQ(history.Points(CPULOAD, 0, HistorySpan::Hour).size(), 60u);
}

TEST(ValueHistory, AReconnectionIsAGapNotALine) {
    ValueHistory history;
    Feed(history, 0, 100);
    history.MarkBreak();
    Feed(history, 300, 400);  // back after 200 s away
    const auto passes = history.Points(CPULOAD, 0, HistorySpan::Minutes15);
    ASSERT_EQ(Lines(passes).size(), 200u);
    ASSERT_EQ(Gaps(passes), 1);
    EXPECT_TRUE(passes[100].gap);
    EXPECT_EQ(passes[101].time, kWall + 300);
    // Minutes 2..4 hold nothing: one gap in the minute line too.
    const auto minutes = history.Points(CPULOAD, 0, HistorySpan::Hour);
    EXPECT_EQ(Gaps(minutes), 1);
    EXPECT_EQ(Lines(minutes).size(), 4u);  // minutes 0, 1, 5, 6

    // A break without time passing still starts a new line.
    history.MarkBreak();
    Feed(history, 400, 402);
    EXPECT_EQ(Gaps(history.Points(CPULOAD, 0, HistorySpan::Minutes15)), 2);
}

TEST(ValueHistory, ClockStepsNeitherReorderNorOverwrite) {
    struct Case {
        const char* name;
        int64_t steadyStep;  // added to the steady clock after the first 100 passes
        int64_t wallStep;    // added to the wall clock
        int gaps;
    } cases[] = {
        {"wall clock back an hour", 0, -3600, 0},
        {"wall clock forward a day", 0, 86400, 0},
        {"monotonic source restarted", -1'000'000, 0, 1},
    };
    for (const Case& c : cases) {
        ValueHistory history;
        Feed(history, 0, 100);
        for (int t = 100; t < 200; ++t) {
            history.AddPass(Samples(static_cast<uint64_t>(t)), kSteady + c.steadyStep + t,
                            kWall + c.wallStep + t);
        }
        const auto points = history.Points(CPULOAD, 0, HistorySpan::Minutes15);
        const auto kept = Lines(points);
        ASSERT_EQ(kept.size(), 200u) << c.name;
        EXPECT_EQ(Gaps(points), c.gaps) << c.name;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].mean, static_cast<double>(i)) << c.name << " " << i;
            if (i > 0) {
                EXPECT_GT(kept[i].time, kept[i - 1].time) << c.name << " " << i;
            }
        }
        // The latest pass reads in the wall clock of now.
        EXPECT_EQ(kept.back().time, kWall + c.wallStep + 199) << c.name;
        EXPECT_EQ(history.Points(CPULOAD, 0, HistorySpan::Hour).size(), 4u) << c.name;
    }
}

TEST(ValueHistory, OtherInstancesAreKeptOnlyOnceWatched) {
    ValueHistory history;
    Feed(history, 0, 10);
    EXPECT_TRUE(history.Points(CPULOAD, 2, HistorySpan::Minutes15).empty());
    history.Watch(CPULOAD, 2);
    history.Watch(CPULOAD, 2);
    EXPECT_TRUE(history.IsWatched(CPULOAD, 2));
    Feed(history, 10, 20);
    auto points = history.Points(CPULOAD, 2, HistorySpan::Minutes15);
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points.front().mean, 11);  // the second processor runs one above the total

    // The drive under that number changes (another machine answered): its past goes.
    history.Watch(DISKREAD, 1);
    Feed(history, 20, 30);
    CHostSamples other = Samples(5);
    other.m_arrDiskNames = {"_Total", "/home"};
    history.AddPass(other, kSteady + 30, kWall + 30);
    points = history.Points(DISKREAD, 1, HistorySpan::Minutes15);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points.front().mean, 5);

    // An instance the machine does not have is a gap, not a zero.
    history.Watch(NETSEND, 4);
    Feed(history, 31, 40);
    EXPECT_TRUE(Lines(history.Points(NETSEND, 4, HistorySpan::Minutes15)).empty());
}

TEST(ValueHistory, ValuesTheHostCannotSupplyAreGaps) {
    ValueHistory history;
    Feed(history, 0, 10);
    CHostSamples s = Samples(10);
    for (ResourceValue v : {DISKFREE, NETRECEIVE, NETSEND, NETLINK}) s.SetAvailable(v, false);
    history.AddPass(s, kSteady + 10, kWall + 10);
    Feed(history, 11, 20);
    for (ResourceValue v : {DISKFREE, NETRECEIVE, NETLINK}) {
        const auto points = history.Points(v, 0, HistorySpan::Minutes15);
        EXPECT_EQ(Lines(points).size(), 19u) << v;
        EXPECT_EQ(Gaps(points), 1) << v;
    }
    EXPECT_EQ(Lines(history.Points(CPULOAD, 0, HistorySpan::Minutes15)).size(), 20u);
}

TEST(ValueHistory, SummariesCoverTheWindowBeforeTheLastPass) {
    ValueHistory history;
    EXPECT_FALSE(history.Summary(CPULOAD, 0, 60));
    Feed(history, 0, 600);
    struct Case {
        int seconds;
        double low, mean, high;
    } cases[] = {{1, 599, 599, 599}, {10, 590, 594.5, 599}, {900, 0, 299.5, 599}};
    for (const Case& c : cases) {
        const auto summary = history.Summary(CPULOAD, 0, c.seconds);
        ASSERT_TRUE(summary) << c.seconds;
        EXPECT_EQ(summary->low, c.low) << c.seconds;
        EXPECT_DOUBLE_EQ(summary->mean, c.mean) << c.seconds;
        EXPECT_EQ(summary->high, c.high) << c.seconds;
    }
    // Beyond 15 minutes from minute points: ten whole minutes.
    const auto hour = history.Summary(CPULOAD, 0, 3600);
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->points, 10u);
    EXPECT_EQ(hour->low, 0);
    EXPECT_EQ(hour->high, 599);
}

TEST(ValueHistory, InstanceZeroOfAHostStaysUnder150kB) {
    ValueHistory history;
    Feed(history, 0, 200);
    EXPECT_LT(history.MemoryBytes(), 150u * 1024);
    history.Clear();
    EXPECT_TRUE(history.Points(CPULOAD, 0, HistorySpan::Day).empty());
    EXPECT_EQ(history.LastPassTime(), 0);
}

// The collector writes while the window reads and watches more instances; the thread
// sanitizer build checks that they never touch the same memory unguarded.
TEST(ValueHistory, ReadersAndWatchersRunBesideTheWriter) {
    ValueHistory history;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        Feed(history, 0, 3000);
        done = true;
    });
    std::size_t read = 0;
    int instance = 1;
    while (!done) {
        read += history.Points(CPULOAD, 0, HistorySpan::Minutes15).size();
        read += history.Points(DISKREAD, 0, HistorySpan::Day).size();
        if (auto summary = history.Summary(MEMUSED, 0, 60)) read += summary->points;
        history.Watch(CPULOAD, instance++ % 3);
    }
    writer.join();
    EXPECT_EQ(history.Points(CPULOAD, 0, HistorySpan::Minutes15).size(), 900u);
    EXPECT_TRUE(history.IsWatched(CPULOAD, 2));
    (void)read;
}
