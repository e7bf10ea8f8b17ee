#include "engine/HostValues.h"

#include <ctime>

namespace {

uint64_t At(const std::vector<uint64_t>& values, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size()
               ? values[static_cast<std::size_t>(i)]
               : 0;
}

// Averages are sums over the passes since the last reset, in whole units.
uint64_t Avg(uint64_t sum, const CHostSamples& s) {
    return sum / (s.m_nSamples ? s.m_nSamples : 1);
}

std::string NetText(uint64_t rate, uint64_t link) {
    return CValueFormat::FormatRateWithPercent(rate, CValueFormat::NetPercent(rate, link));
}

bool ValidInstance(const std::vector<std::string>& names, int instance) {
    return instance >= 0 && static_cast<std::size_t>(instance) < names.size();
}

}  // namespace

uint64_t CHostValues::CurrentValue(const CHostSamples& s, ResourceValue value, int i) {
    switch (value) {
        case CPULOAD:
            return At(s.m_arrCpuLoad, i);
        case CPUPROCESSES:
            return s.m_nProcesses;
        case CPUTHREADS:
            return s.m_nThreads;
        case DISKREAD:
            return At(s.m_arrDiskRead, i);
        case DISKWRITE:
            return At(s.m_arrDiskWrite, i);
        case DISKFREE:
            return At(s.m_arrDiskFreeMB, i) * 1048576;
        case MEMUSED:
            return s.m_nMemUsed;
        case MEMPAGES:
            return s.m_nMemPages;
        case MEMPAGEFILE:
            return s.m_nMemPagefile;
        case NETRECEIVE:
            return At(s.m_arrNetReceive, i);
        case NETSEND:
            return At(s.m_arrNetSend, i);
        case NETLINK:
            return At(s.m_arrNetLink, i);
    }
    return 0;
}

std::string CHostValues::CurrentText(const CHostSamples& s, ResourceValue value, int i) {
    switch (value) {
        case CPULOAD:
            return FormatPercent(At(s.m_arrCpuLoad, i));
        case CPUPROCESSES:
            return FormatNumber(s.m_nProcesses);
        case CPUTHREADS:
            return FormatNumber(s.m_nThreads);
        case DISKREAD:
            return FormatRateWithPercent(At(s.m_arrDiskRead, i), At(s.m_arrDiskReadTime, i));
        case DISKWRITE:
            return FormatRateWithPercent(At(s.m_arrDiskWrite, i), At(s.m_arrDiskWriteTime, i));
        case DISKFREE:
            if (!s.m_bDiskFreeAvailable || !ValidInstance(s.m_arrDiskNames, i)) {
                return NOT_AVAILABLE;
            }
            return FormatWithPercent(FormatBytes(At(s.m_arrDiskFreeMB, i) << 20),
                                     At(s.m_arrDiskFreePercent, i));
        case MEMUSED:
            return FormatBytes(s.m_nMemUsed);
        case MEMPAGES:
            return FormatNumber(s.m_nMemPages);
        case MEMPAGEFILE:
            return FormatPercent(s.m_nMemPagefile);
        case NETRECEIVE:
        case NETSEND:
        case NETLINK:
            if (!s.m_bNetAvailable || !ValidInstance(s.m_arrNetNames, i)) return NOT_AVAILABLE;
            if (value == NETLINK) return FormatBits(At(s.m_arrNetLink, i));
            return NetText(At(value == NETRECEIVE ? s.m_arrNetReceive : s.m_arrNetSend, i),
                           At(s.m_arrNetLink, i));
    }
    return NOT_AVAILABLE;
}

std::string CHostValues::AverageText(const CHostSamples& s, ResourceValue value, int i) {
    switch (value) {
        case CPULOAD:
            return FormatPercent(Avg(At(s.m_arrCpuLoadSum, i), s));
        case CPUPROCESSES:
            return FormatNumber(Avg(s.m_nProcessesSum, s));
        case CPUTHREADS:
            return FormatNumber(Avg(s.m_nThreadsSum, s));
        case DISKREAD:
            return FormatRateWithPercent(Avg(At(s.m_arrDiskReadSum, i), s),
                                         Avg(At(s.m_arrDiskReadTimeSum, i), s));
        case DISKWRITE:
            return FormatRateWithPercent(Avg(At(s.m_arrDiskWriteSum, i), s),
                                         Avg(At(s.m_arrDiskWriteTimeSum, i), s));
        case DISKFREE:
            if (!s.m_bDiskFreeAvailable || !ValidInstance(s.m_arrDiskNames, i)) {
                return NOT_AVAILABLE;
            }
            return FormatWithPercent(FormatBytes(Avg(At(s.m_arrDiskFreeMBSum, i), s) << 20),
                                     Avg(At(s.m_arrDiskFreePercentSum, i), s));
        case MEMUSED:
            return FormatBytes(Avg(s.m_nMemUsedSum, s));
        case MEMPAGES:
            return FormatNumber(Avg(s.m_nMemPagesSum, s));
        case MEMPAGEFILE:
            return FormatPercent(Avg(s.m_nMemPagefileSum, s));
        case NETRECEIVE:
        case NETSEND:
            if (!s.m_bNetAvailable || !ValidInstance(s.m_arrNetNames, i)) return NOT_AVAILABLE;
            return NetText(
                Avg(At(value == NETRECEIVE ? s.m_arrNetReceiveSum : s.m_arrNetSendSum, i), s),
                At(s.m_arrNetLink, i));
        case NETLINK:
            return CurrentText(s, value, i);  // a link has no average
    }
    return NOT_AVAILABLE;
}

std::string CHostValues::ProcessValueText(const CHostSamples& s, int position) {
    uint64_t v = At(s.m_arrProcessValues, position);
    switch (s.m_nProcessCounterQueried) {
        case 6:
            return FormatPercent(v);
        case 28:
        case 680:
            return FormatGrouped(v);
        case 178:
        case 180:
        case 184:
            return FormatBytes(v);
        case 682:
            return FormatPriority(v);
        case 684:
            return FormatElapsed(v);
        case 784:
            return FormatNumber(v);
        case 1420:
        case 1422:
        case 1424:
            return FormatRate(v);
        default:
            return {};
    }
}

std::string CHostValues::GetCurrentText(ResourceValue value, int instance) const {
    return CurrentText(*GetSamples(), value, instance);
}

std::string CHostValues::GetAverageText(ResourceValue value, int instance) const {
    return AverageText(*GetSamples(), value, instance);
}

std::string CHostValues::GetProcessValueText(int position) const {
    return ProcessValueText(*GetSamples(), position);
}

std::string CHostValues::GetUptimeText() const {
    return FormatUptime(GetSamples()->m_nUptime);
}

std::string CHostValues::GetBootTimeText() const {
    return FormatBootTime(std::time(nullptr), GetSamples()->m_nUptime);
}

std::string CHostValues::GetAverageLabel() const {
    return FormatAverageLabel(std::time(nullptr) - GetSamples()->m_timeAverageStart);
}
