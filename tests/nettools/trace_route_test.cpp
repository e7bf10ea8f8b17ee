// Route traces over the namespace chain of tests/servers/netns.sh, run inside its client:
//   client 10.77.1.1 -- .2 router1 10.77.2.1 -- .2 router2 10.77.3.1 -- .2 target
// (fd00:77:N:: the same over IPv6), routers named in the client's hosts file.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nettools/Ping.h"
#include "nettools/TraceRoute.h"

namespace {

using namespace std::chrono_literals;

std::string Tag() {
    const char* tag = std::getenv("ORVANE_NETNS_TAG");
    // An unset or empty ORVANE_NETNS_TAG gives "orvt". The tag prefixes the router namespace
    // names, as in "<tag>-r1".
    return tag && *tag ? tag : "orvt";
}

int ThreadCount() {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        // Counts one per thread of this process, skipping only "." and ".."; gives 0 if
        // /proc/self/task cannot be opened.
        while (dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') ++n;
        ::closedir(dir);
    }
    return n;
}

// Every trace thread ends, disposed or not, and leaves the process as it was.
void ExpectThreadsEnd(int before) {
    // Trace threads can still be finishing after their CTraceRoute is gone. This waits up to 15 s
    // for both the library's own count and the process's thread count to come back down.
    auto until = std::chrono::steady_clock::now() + 15s;
    while ((TraceThreadsRunning() != 0 || ThreadCount() > before) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(TraceThreadsRunning(), 0);
    EXPECT_LE(ThreadCount(), before);
}

// The notify callback runs on trace threads, so every access to `seen` takes the lock. Copy hands
// back a snapshot that can be inspected without it.
struct Events {
    std::mutex lock;
    std::vector<std::pair<TraceEvent, unsigned>> seen;
    TraceNotify Sink() {
        return [this](TraceEvent event, unsigned ttl) {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace_back(event, ttl);
        };
    }
    std::vector<std::pair<TraceEvent, unsigned>> Copy() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
};

// Makes a router silent: it forwards but never says that a time-to-live ran out.
class SilentRouter {
public:
    explicit SilentRouter(const std::string& ns) : m_ns(ns) {
        // Adds table "orvt" inside the namespace, dropping outgoing ICMP and ICMPv6 time-exceeded
        // messages; m_ok records whether nft succeeded.
        std::string rule =
            "ip netns exec " + ns +
            " nft 'add table inet orvt; add chain inet orvt out { type filter hook output "
            "priority 0 ; } ; add rule inet orvt out icmp type time-exceeded drop ; add rule "
            "inet orvt out icmpv6 type time-exceeded drop'";
        m_ok = std::system(rule.c_str()) == 0;
    }
    ~SilentRouter() {
        std::string drop = "ip netns exec " + m_ns + " nft delete table inet orvt";
        // A failure to remove the table is reported, because the rule would make later traces see
        // stars at that router.
        if (std::system(drop.c_str()) != 0) ADD_FAILURE() << "could not remove the rule";
    }
    bool ok() const { return m_ok; }

private:
    std::string m_ns;
    bool m_ok = false;
};

struct Hop {
    const char* name;
    const char* address;
};

struct Route {
    const char* target;
    const char* address;  // the target as the trace resolves it
    std::vector<Hop> hops;
};

class TraceRouteChain : public ::testing::TestWithParam<Route> {};

TEST_P(TraceRouteChain, ListsEveryHopNamedAndStopsAtTheTarget) {
    const Route& route = GetParam();
    int before = ThreadCount();
    Events events;
    {
        CTraceRoute trace;
        trace.Start(route.target, events.Sink());
        // Waits up to 30 s, then expects the resolved target, no problem text, and the hops from
        // the table entry.
        ASSERT_TRUE(trace.WaitUntilDone(30s));
        EXPECT_EQ(trace.Target(), route.address);
        EXPECT_EQ(trace.Problem(), "");
        std::vector<TraceHop> hops = trace.Hops();
        ASSERT_EQ(hops.size(), route.hops.size());
        for (std::size_t i = 0; i < hops.size(); ++i) {
            SCOPED_TRACE("hop " + std::to_string(i + 1));
            // Hops are numbered from TTL 1 and come in order. Each must have no error, min ≤ avg ≤
            // max, and no name lookup still pending.
            EXPECT_EQ(hops[i].nTTL, i + 1);
            EXPECT_EQ(hops[i].strName, route.hops[i].name);
            EXPECT_EQ(hops[i].strAddress, route.hops[i].address);
            EXPECT_EQ(hops[i].dwError, 0) << hops[i].strError;
            EXPECT_LE(hops[i].nMin, hops[i].nAvg);
            EXPECT_LE(hops[i].nAvg, hops[i].nMax);
            EXPECT_FALSE(hops[i].bResolving);
        }
        // Each hop is announced when it is measured, then once more when it is named.
        auto seen = events.Copy();
        unsigned added = 0, named = 0;
        // TRACE_HOP_ADDED events must carry TTLs 1, 2, 3 and so on in order. Named events are only
        // counted, since names may arrive in any order.
        for (auto [event, ttl] : seen) {
            if (event == TRACE_HOP_ADDED) {
                EXPECT_EQ(ttl, ++added);
            }
            if (event == TRACE_HOP_NAMED) ++named;
            EXPECT_NE(event, TRACE_TARGET_UNRESOLVED);
        }
        EXPECT_EQ(added, route.hops.size());
        EXPECT_EQ(named, route.hops.size());
    }
    // Checked after the block, once the trace object has been destroyed.
    ExpectThreadsEnd(before);
}

const Hop kRouter1{"router1.chain.test", "10.77.1.2"};
const Hop kRouter2{"router2.chain.test", "10.77.2.2"};
const Hop kTarget{"target.chain.test", "10.77.3.2"};
const Hop kRouter1v6{"router1.chain.test", "fd00:77:1::2"};
const Hop kRouter2v6{"router2.chain.test", "fd00:77:2::2"};
const Hop kTargetv6{"target.chain.test", "fd00:77:3::2"};

// The cases are an IPv4 literal, a host name that resolves to IPv4, an IPv6 literal, and the first
// router as the target, where the trace ends after a single hop.
INSTANTIATE_TEST_SUITE_P(
    Routes, TraceRouteChain,
    ::testing::Values(Route{"10.77.3.2", "10.77.3.2", {kRouter1, kRouter2, kTarget}},
                      Route{"target.chain.test", "10.77.3.2", {kRouter1, kRouter2, kTarget}},
                      Route{"fd00:77:3::2", "fd00:77:3::2", {kRouter1v6, kRouter2v6, kTargetv6}},
                      Route{"10.77.1.2", "10.77.1.2", {kRouter1}},
                      Route{"fd00:77:1::2", "fd00:77:1::2", {kRouter1v6}}));

TEST(TraceRoute, SilentRouterShowsStarsAndTheTraceGoesOn) {
    for (const char* target : {"10.77.3.2", "fd00:77:3::2"}) {
        SCOPED_TRACE(target);
        // Silences router1, so hop 1 times out while hops 2 and 3 still answer.
        SilentRouter silent(Tag() + "-r1");
        ASSERT_TRUE(silent.ok());
        CTraceRoute trace;
        trace.Start(target, nullptr);
        ASSERT_TRUE(trace.WaitUntilDone(30s));
        std::vector<TraceHop> hops = trace.Hops();
        ASSERT_EQ(hops.size(), 3u);
        // A silent hop shows as "*" named "N/A" with a timed-out error and all times zero, and the
        // trace still goes on to the target.
        EXPECT_EQ(hops[0].strName, "N/A");
        EXPECT_EQ(hops[0].strAddress, "*");
        EXPECT_EQ(hops[0].dwError, PING_ERROR_TIMED_OUT);
        EXPECT_EQ(hops[0].nMin + hops[0].nAvg + hops[0].nMax, 0u);
        EXPECT_EQ(hops[1].strName, "router2.chain.test");
        EXPECT_EQ(hops[2].strAddress, target);
        EXPECT_EQ(hops[2].dwError, 0);
    }
}

TEST(TraceRoute, UnresolvableTargetEndsWithoutHops) {
    Events events;
    CTraceRoute trace;
    trace.Start("no-such-host.invalid", events.Sink());
    ASSERT_TRUE(trace.WaitUntilDone(30s));
    EXPECT_TRUE(trace.Hops().empty());
    auto seen = events.Copy();
    ASSERT_FALSE(seen.empty());
    // The first event for a name that does not resolve is TRACE_TARGET_UNRESOLVED.
    EXPECT_EQ(seen.front().first, TRACE_TARGET_UNRESOLVED);
}

// Closing the window and Refresh both dispose a running trace: neither waits, the window
// hears nothing afterwards, and the threads end on their own.
TEST(TraceRoute, DisposeDuringATraceReturnsAtOnceAndItsThreadsEnd) {
    int before = ThreadCount();
    // With router2 silent, hop 2 waits for its timeout, so the trace is surely still running when
    // Dispose is called.
    SilentRouter silent(Tag() + "-r2");  // one slow hop keeps the trace running
    ASSERT_TRUE(silent.ok());
    std::atomic<bool> disposed{false};
    std::atomic<int> late{0};
    Events fresh;
    {
        auto old = std::make_unique<CTraceRoute>();
        std::atomic<int> hops{0};
        old->Start("10.77.3.2", [&](TraceEvent event, unsigned) {
            // Counts any event that arrives after Dispose; the count must stay zero.
            if (disposed) ++late;
            if (event == TRACE_HOP_ADDED) ++hops;
        });
        auto until = std::chrono::steady_clock::now() + 10s;
        while (hops == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        // Exactly one hop has arrived, because hop 2 is stuck on the silent router.
        ASSERT_EQ(hops, 1);
        auto start = std::chrono::steady_clock::now();
        old->Dispose();
        disposed = true;
        old.reset();
        // Dispose and destruction together return within 200 ms, without waiting out the silent
        // hop.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);

        // Refresh: a new trace over the same target, complete while the old one winds down.
        CTraceRoute refreshed;
        // The new trace runs while the old trace's threads are still ending; it still reaches the
        // target in 3 hops, with hop 2 shown as stars.
        refreshed.Start("10.77.3.2", fresh.Sink());
        ASSERT_TRUE(refreshed.WaitUntilDone(30s));
        EXPECT_EQ(refreshed.Hops().size(), 3u);
    }
    ExpectThreadsEnd(before);
    // Checked only after the threads have ended, so a late callback would already have been
    // counted.
    EXPECT_EQ(late, 0);
}

TEST(Ping, ReplyAndExpiredTimeToLive) {
    PingResult result;
    PingError error;
    ASSERT_TRUE(Ping("10.77.3.2", result, error, 64, 1000)) << error.text;
    EXPECT_EQ(result.address, "10.77.3.2");
    EXPECT_FALSE(result.ttlExpired);
    // With TTL 2 the IPv6 probe runs out at router2, which answers with its own address and
    // ttlExpired set.
    ASSERT_TRUE(Ping("fd00:77:3::2", result, error, 2, 1000)) << error.text;
    EXPECT_EQ(result.address, "fd00:77:2::2");
    EXPECT_TRUE(result.ttlExpired);
    EXPECT_FALSE(Ping("10.77.9.9", result, error, 64, 1000));
    EXPECT_EQ(error.code, PING_ERROR_UNREACHABLE) << error.text;
    EXPECT_EQ(error.address, "10.77.1.2");
}

}  // namespace
