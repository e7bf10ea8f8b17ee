#include "app/ReportStep.h"

#include "config/Settings.h"
#include "engine/Pdh.h"

namespace {

uint64_t First(const std::vector<uint64_t>& values) {
    return values.empty() ? 0 : values.front();
}

}  // namespace

ReportValues CurrentReportValues(const CHostSamples& s) {
    ReportValues values{};
    values[RV_CPULOAD] = First(s.m_arrCpuLoad);
    values[RV_CPUTHREADS] = s.m_nThreads;
    values[RV_CPUPROCESSES] = s.m_nProcesses;
    values[RV_DISKREAD] = First(s.m_arrDiskRead);
    values[RV_DISKWRITE] = First(s.m_arrDiskWrite);
    values[RV_DISKFREE] = First(s.m_arrDiskFreeMB);
    values[RV_MEMUSED] = s.m_nMemUsed;
    values[RV_MEMPAGES] = s.m_nMemPages;
    values[RV_MEMPAGEFILE] = s.m_nMemPagefile;
    values[RV_NETSEND] = First(s.m_arrNetSend);
    values[RV_NETRECEIVE] = First(s.m_arrNetReceive);
    values[RV_NETLINK] = First(s.m_arrNetLink);
    return values;
}

void RunReportStep(CReportLogWriter& writer, const std::vector<CPDH*>& hosts) {
    if (AppSettings().m_nReportType == 0 || !writer.IsReportDue()) return;
    for (CPDH* host : hosts) {
        if (!host->m_bDataValid) continue;
        writer.Add(host->GetHost(), host->GetAddress(), CurrentReportValues(*host->GetSamples()));
    }
}
