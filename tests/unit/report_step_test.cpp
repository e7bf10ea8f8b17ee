/*
 * Tests the periodic report step. RunReportStep reads the global settings and a host list, and
 * when a report is due it queues one report row per host with valid data into a CReportLogWriter.
 * CurrentReportValues picks the values that go into a row from a host's samples.
 */
#include <gtest/gtest.h>

#include "app/ReportStep.h"
#include "support/HostsUnderTest.h"
#include "support/StatusRecorder.h"

namespace {

using namespace std::chrono_literals;

// The settings are global, so the interval is set back to 60 at the end. The offline host is never
// started and adds no row.
TEST(ReportStep, OneRowPerHostWithDataOncePerInterval) {
    CSettings& settings = AppSettings();
    settings.m_nReportType = 1;
    settings.m_nReportInterval = 60;
    settings.m_strReportDsn = "";  // rows wait in the queue
    CReportLogWriter writer;
    HostsUnderTest hosts;
    auto* first = hosts.New<CHostValues>("localhost");
    auto* offline = hosts.New<CHostValues>("not-connected.invalid");
    auto* second = hosts.New<CHostValues>("127.0.0.1");
    std::vector<CPDH*> list{first, offline, second};

    // No host has data yet: nothing is written and the report stays due.
    RunReportStep(writer, list);
    EXPECT_EQ(writer.QueuedCount(), 0u);
    EXPECT_TRUE(writer.IsReportDue());

    first->StartThread(CM_MONITOR);
    second->StartThread(CM_MONITOR);
    ASSERT_TRUE(Eventually([&] { return first->m_bDataValid && second->m_bDataValid; }, 20s));
    RunReportStep(writer, list);
    EXPECT_EQ(writer.QueuedCount(), 2u);
    RunReportStep(writer, list);  // not due again for a minute
    EXPECT_EQ(writer.QueuedCount(), 2u);

    // An interval of 0 makes every call due, adding one row for each of the two hosts with data.
    settings.m_nReportInterval = 0;
    RunReportStep(writer, list);
    EXPECT_EQ(writer.QueuedCount(), 4u);

    // Report type 0 turns reporting off whatever the interval.
    settings.m_nReportType = 0;
    RunReportStep(writer, list);
    EXPECT_EQ(writer.QueuedCount(), 4u);
    settings.m_nReportInterval = 60;
}

TEST(ReportStep, RowsKeepCurrentValuesOfTheFirstInstance) {
    CHostSamples samples;
    samples.m_arrCpuLoad = {37, 90, 10};
    samples.m_arrDiskRead = {1000, 600, 400};
    samples.m_arrDiskWrite = {20, 10, 10};
    samples.m_arrDiskFreeMB = {5000, 1000, 4000};
    samples.m_arrNetSend = {300, 300};
    samples.m_arrNetReceive = {700, 700};
    samples.m_arrNetLink = {1000000000, 1000000000};
    samples.m_nThreads = 410;
    samples.m_nProcesses = 120;
    samples.m_nMemUsed = 1u << 30;
    samples.m_nMemPages = 3;
    samples.m_nMemPagefile = 12;
    samples.m_arrCpuLoadSum = {999};  // averages are not reported
    // Each array gives its first element, the current value for the first instance. The order is
    // CPU, threads, processes, disk read, disk write, free MB, memory used, pages, page file,
    // send, receive, link.
    EXPECT_EQ(CurrentReportValues(samples),
              (ReportValues{37, 410, 120, 1000, 20, 5000, 1u << 30, 3, 12, 300, 700, 1000000000}));

    // A machine without drives or adapters reports zeros, not garbage.
    CHostSamples bare;
    EXPECT_EQ(CurrentReportValues(bare), ReportValues{});
}

}  // namespace
