// The data side of the collector: instance lists, the counter catalogue, one pass of values,
// aggregates, sums and the process list.
#include <algorithm>

#include "engine/Pdh.h"
#include "engine/ValueFacts.h"

namespace {

// Objects and counters by index.
constexpr uint32_t kSystem = 2, kMemory = 4, kProcessObject = 230, kPhysicalDisk = 234,
                   kLogicalDisk = 236, kProcessor = 238, kNetworkInterface = 510, kPagingFile = 700;
// SetupResources puts this at index 0 of each instance list; that slot holds the aggregate, so
// per-instance loops start at 1.
const std::string kAll = "All";

// assign replaces every element, so resizing also discards values and sums already gathered.
void Resize(std::vector<uint64_t>& values, std::size_t size) {
    values.assign(size, 0);
}

}  // namespace

// format must take the name first, as %s, then the status.
void CPDH::LogPdhErrorWithName(const char* format, const std::string& name, PDH_STATUS status) {
    m_log.LogDebug(format, name.c_str(), status);
}

// Each call records its status in m_pdhStatus, so that field holds the status of the last PDH
// call; whether a minor error counts as success depends on IgnoreMinorErrors.
int CPDH::GetLocalizedPdhName(uint32_t index, std::string& name) {
    m_log.LogDebug("CPDH::GetLocalizedPdhName(%u)", index);
    PDH_STATUS status = m_pdh->LookupPerfNameByIndex(index, name);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        m_log.LogDebug("PdhLookupPerfNameByIndex(%u), error: 0x%08X", index, status);
        return -1;
    }
    return 0;
}

// Returns 0, -1 when the object list cannot be refreshed, -2 when the object name cannot be looked
// up, -3 when the items cannot be listed; names is replaced only on success.
int CPDH::EnumerateInstances(uint32_t objectIndex, std::vector<std::string>& names, bool refresh) {
    m_log.LogDebug("CPDH::EnumerateInstances(%u)", objectIndex);
    // refresh asks for a fresh object list first, so instances that appeared since the last
    // enumeration are seen; the process list uses it, the fixed resources do not.
    if (refresh) {
        m_log.LogDebug("CPDH::PdhEnumObjects(%u)", objectIndex);
        PDH_STATUS status = m_pdh->EnumObjects(true);
        m_pdhStatus = status;
        if (status != PDH_CSTATUS_VALID_DATA && status != PDH_MORE_DATA) {
            m_log.LogDebug("PdhEnumObjects(), error: 0x%08X", status);
            return -1;
        }
    }
    std::string objectName;
    if (GetLocalizedPdhName(objectIndex, objectName) != 0) return -2;
    m_log.LogDebug("CPDH::PdhEnumObjectItems(%u)", objectIndex);
    std::vector<std::string> counters, instances;
    PDH_STATUS status = m_pdh->EnumObjectItems(objectName, counters, instances);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhErrorWithName("PdhEnumObjectItems(%s), error: 0x%08X", objectName, status);
        if (!m_pdh->LastError().empty()) m_log.LogDebug("%s", m_pdh->LastError().c_str());
        return -3;
    }
    names.clear();
    // Each name goes in at its sorted position, so the list ends ascending with equal names
    // adjacent, which the numbering in AddProcessList relies on.
    for (std::string& instance : instances) {
        if (instance == "_Total") continue;
        names.insert(std::lower_bound(names.begin(), names.end(), instance), std::move(instance));
    }
    return 0;
}

int CPDH::SetupResources() {
    m_log.LogDebug("CPDH::SetupResources()");
    m_cur.m_arrCpuNames.clear();
    m_cur.m_arrDiskNames.clear();
    m_cur.m_arrNetNames.clear();
    // A missing processor list ends setup with -1; a missing logical disk list switches to the
    // physical disk object and marks free space unavailable, ending with -2 only if that fails
    // too.
    if (EnumerateInstances(kProcessor, m_cur.m_arrCpuNames, false) != 0) return -1;
    m_nDiskObject = kLogicalDisk;
    if (EnumerateInstances(kLogicalDisk, m_cur.m_arrDiskNames, false) != 0) {
        m_cur.SetAvailable(DISKFREE, false);
        m_nDiskObject = kPhysicalDisk;
        if (EnumerateInstances(kPhysicalDisk, m_cur.m_arrDiskNames, false) != 0) return -2;
    }
    // Without network instances setup goes on: every Net value is marked unavailable and the list
    // stays empty until "All" is added.
    if (EnumerateInstances(kNetworkInterface, m_cur.m_arrNetNames, false) != 0) {
        for (const ValueFact& fact : ValueFacts()) {
            if (fact.instances == ValueInstances::Net) m_cur.SetAvailable(fact.value, false);
        }
    }
    auto& disks = m_cur.m_arrDiskNames;
    // A total named "_Total/_Total" passes the exact "_Total" filter of EnumerateInstances, so it
    // is removed here.
    disks.erase(std::remove(disks.begin(), disks.end(), "_Total/_Total"), disks.end());
    m_cur.m_arrCpuNames.insert(m_cur.m_arrCpuNames.begin(), kAll);
    m_cur.m_arrDiskNames.insert(m_cur.m_arrDiskNames.begin(), kAll);
    m_cur.m_arrNetNames.insert(m_cur.m_arrNetNames.begin(), kAll);
    // Published now so the user-interface thread sees the instance names before any counter is
    // added.
    Publish();
    return 0;
}

int CPDH::AddCounter(PDH_HCOUNTER* counter, uint32_t objectIndex, uint32_t counterIndex,
                     const std::string* instance, PDH_HQUERY query) {
    m_log.LogDebug("CPDH::AddCounter(%u, %u)", objectIndex, counterIndex);
    std::string objectName, counterName;
    if (GetLocalizedPdhName(objectIndex, objectName) != 0) return -1;
    if (GetLocalizedPdhName(counterIndex, counterName) != 0) return -2;
    std::string path = "\\\\" + GetAddress() + "\\" + objectName;
    if (instance) path += "(" + *instance + ")";
    path += "\\" + counterName;
    // A zero query means the main query, m_hQuery.
    PDH_STATUS status = m_pdh->AddCounter(query ? query : m_hQuery, path, counter);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        LogPdhErrorWithName("PdhAddCounter(%s), error: 0x%08X", path, status);
        return -3;
    }
    return 0;
}

int CPDH::AddCounters() {
    m_log.LogDebug("CPDH::AddCounters()");
    // Each list already holds "All" at index 0, so four processors give cpus = 5; value, sum and
    // handle arrays all get that size.
    std::size_t cpus = m_cur.m_arrCpuNames.size(), disks = m_cur.m_arrDiskNames.size(),
                nets = m_cur.m_arrNetNames.size();
    for (auto* values : {&m_cur.m_arrCpuLoad, &m_cur.m_arrCpuLoadSum}) Resize(*values, cpus);
    for (auto* values :
         {&m_cur.m_arrDiskRead, &m_cur.m_arrDiskReadTime, &m_cur.m_arrDiskWrite,
          &m_cur.m_arrDiskWriteTime, &m_cur.m_arrDiskFreeMB, &m_cur.m_arrDiskFreePercent,
          &m_cur.m_arrDiskReadSum, &m_cur.m_arrDiskReadTimeSum, &m_cur.m_arrDiskWriteSum,
          &m_cur.m_arrDiskWriteTimeSum, &m_cur.m_arrDiskFreeMBSum,
          &m_cur.m_arrDiskFreePercentSum}) {
        Resize(*values, disks);
    }
    for (auto* values : {&m_cur.m_arrNetLink, &m_cur.m_arrNetReceive, &m_cur.m_arrNetSend,
                         &m_cur.m_arrNetReceiveSum, &m_cur.m_arrNetSendSum}) {
        Resize(*values, nets);
    }
    // Handles at index 0 stay 0: the aggregate is computed, not read.
    m_arrCpuCounters.assign(cpus, 0);
    for (auto* handles :
         {&m_arrDiskFreeMBCounters, &m_arrDiskFreePercentCounters, &m_arrDiskReadCounters,
          &m_arrDiskWriteCounters, &m_arrDiskReadTimeCounters, &m_arrDiskWriteTimeCounters}) {
        handles->assign(disks, 0);
    }
    for (auto* handles : {&m_arrNetLinkCounters, &m_arrNetReceiveCounters, &m_arrNetSendCounters}) {
        handles->assign(nets, 0);
    }

    // Catalogue rows 1 to 16, in order; row n failing gives -n.
    const std::string total = "_Total";
    // Rows 1 and 2 come first: uptime, then one load counter per processor from index 1.
    if (AddCounter(&m_hUptime, kSystem, 674, nullptr) != 0) return -1;
    for (std::size_t i = 1; i < cpus; ++i) {
        if (AddCounter(&m_arrCpuCounters[i], kProcessor, 6, &m_cur.m_arrCpuNames[i]) != 0) {
            return -2;
        }
    }
    // Linux keeps processes and threads in the system object whatever the kernel version.
    if (AddCounter(&m_hProcesses, kSystem, 248, nullptr) != 0) return -3;
    if (AddCounter(&m_hThreads, kSystem, 250, nullptr) != 0) return -4;
    if (AddCounter(&m_hMemUsed, kMemory, 26, nullptr) != 0) return -5;
    if (AddCounter(&m_hMemPages, kMemory, 40, nullptr) != 0) return -6;
    // The paging file is read only through its _Total instance.
    if (AddCounter(&m_hMemPagefile, kPagingFile, 702, &total) != 0) return -7;
    // These rows must match the rows of GetCounterValues in number, order and availability test: a
    // row skipped here leaves zero handles that GetCounterValues must skip as well.
    struct PerInstanceRow {
        int row;
        uint32_t object, counter;
        std::vector<PDH_HCOUNTER>* handles;
        const std::vector<std::string>* names;
        bool enabled;
    } rows[] = {
        {8, m_nDiskObject, 410, &m_arrDiskFreeMBCounters, &m_cur.m_arrDiskNames,
         m_cur.IsAvailable(DISKFREE)},
        {9, m_nDiskObject, 408, &m_arrDiskFreePercentCounters, &m_cur.m_arrDiskNames,
         m_cur.IsAvailable(DISKFREE)},
        {10, m_nDiskObject, 220, &m_arrDiskReadCounters, &m_cur.m_arrDiskNames, true},
        {11, m_nDiskObject, 222, &m_arrDiskWriteCounters, &m_cur.m_arrDiskNames, true},
        {12, m_nDiskObject, 202, &m_arrDiskReadTimeCounters, &m_cur.m_arrDiskNames, true},
        {13, m_nDiskObject, 204, &m_arrDiskWriteTimeCounters, &m_cur.m_arrDiskNames, true},
        {14, kNetworkInterface, 520, &m_arrNetLinkCounters, &m_cur.m_arrNetNames,
         m_cur.IsAvailable(NETLINK)},
        {15, kNetworkInterface, 264, &m_arrNetReceiveCounters, &m_cur.m_arrNetNames,
         m_cur.IsAvailable(NETRECEIVE)},
        {16, kNetworkInterface, 506, &m_arrNetSendCounters, &m_cur.m_arrNetNames,
         m_cur.IsAvailable(NETSEND)},
    };
    for (const PerInstanceRow& row : rows) {
        if (!row.enabled) continue;
        for (std::size_t i = 1; i < row.names->size(); ++i) {
            if (AddCounter(&(*row.handles)[i], row.object, row.counter, &(*row.names)[i]) != 0) {
                return -row.row;
            }
        }
    }
    return 0;
}

// Clears the current values but not the sums, so averages keep running; process values are cleared
// too.
void CPDH::InitValues() {
    m_log.LogDebug("CPDH::InitValues()");
    for (auto* values : {&m_cur.m_arrCpuLoad, &m_cur.m_arrDiskRead, &m_cur.m_arrDiskReadTime,
                         &m_cur.m_arrDiskWrite, &m_cur.m_arrDiskWriteTime, &m_cur.m_arrDiskFreeMB,
                         &m_cur.m_arrDiskFreePercent, &m_cur.m_arrNetReceive, &m_cur.m_arrNetSend,
                         &m_cur.m_arrNetLink, &m_cur.m_arrProcessValues}) {
        std::fill(values->begin(), values->end(), 0);
    }
    m_cur.m_nProcesses = m_cur.m_nThreads = m_cur.m_nMemUsed = m_cur.m_nMemPages =
        m_cur.m_nMemPagefile = m_cur.m_nUptime = 0;
}

// Restarts the averaging: every sum goes to zero and m_timeAverageStart marks the new start.
void CPDH::InitAvgValues() {
    m_log.LogDebug("CPDH::InitAvgValues()");
    for (auto* values :
         {&m_cur.m_arrCpuLoadSum, &m_cur.m_arrDiskReadSum, &m_cur.m_arrDiskReadTimeSum,
          &m_cur.m_arrDiskWriteSum, &m_cur.m_arrDiskWriteTimeSum, &m_cur.m_arrDiskFreeMBSum,
          &m_cur.m_arrDiskFreePercentSum, &m_cur.m_arrNetReceiveSum, &m_cur.m_arrNetSendSum}) {
        std::fill(values->begin(), values->end(), 0);
    }
    m_cur.m_nProcessesSum = m_cur.m_nThreadsSum = m_cur.m_nMemUsedSum = m_cur.m_nMemPagesSum =
        m_cur.m_nMemPagefileSum = 0;
    m_cur.m_timeAverageStart = std::time(nullptr);
}

// Returns -1 on failure; callers stop the pass at the first failed read.
int CPDH::GetCounterValue(PDH_HCOUNTER counter, uint64_t& value) {
    m_log.LogDebug("CPDH::GetCounterValue()");
    PDH_STATUS status = m_pdh->GetFormattedCounterValue(counter, &value);
    m_pdhStatus = status;
    if (!PdhSucceeded(status, IgnoreMinorErrors())) {
        m_log.LogDebug("PdhGetFormattedCounterValue(), error: 0x%08X", status);
        return -1;
    }
    return 0;
}

// Reads every counter of one pass into m_cur, then fills index 0 of each list and adds the values
// to the sums; the -n codes name the same catalogue rows as AddCounters.
int CPDH::GetCounterValues() {
    m_log.LogDebug("CPDH::GetCounterValues()");
    CHostSamples& s = m_cur;
    if (GetCounterValue(m_hUptime, s.m_nUptime) != 0) return -1;
    std::size_t cpus = s.m_arrCpuNames.size(), disks = s.m_arrDiskNames.size(),
                nets = s.m_arrNetNames.size();
    for (std::size_t i = 1; i < cpus; ++i) {
        if (GetCounterValue(m_arrCpuCounters[i], s.m_arrCpuLoad[i]) != 0) return -2;
    }
    if (GetCounterValue(m_hProcesses, s.m_nProcesses) != 0) return -3;
    if (GetCounterValue(m_hThreads, s.m_nThreads) != 0) return -4;
    if (GetCounterValue(m_hMemUsed, s.m_nMemUsed) != 0) return -5;
    if (GetCounterValue(m_hMemPages, s.m_nMemPages) != 0) return -6;
    if (GetCounterValue(m_hMemPagefile, s.m_nMemPagefile) != 0) return -7;
    struct Row {
        int row;
        std::vector<PDH_HCOUNTER>* handles;
        std::vector<uint64_t>* values;
        std::size_t count;
        bool enabled;
    } rows[] = {
        {8, &m_arrDiskFreeMBCounters, &s.m_arrDiskFreeMB, disks, s.IsAvailable(DISKFREE)},
        {9, &m_arrDiskFreePercentCounters, &s.m_arrDiskFreePercent, disks, s.IsAvailable(DISKFREE)},
        {10, &m_arrDiskReadCounters, &s.m_arrDiskRead, disks, true},
        {11, &m_arrDiskWriteCounters, &s.m_arrDiskWrite, disks, true},
        {12, &m_arrDiskReadTimeCounters, &s.m_arrDiskReadTime, disks, true},
        {13, &m_arrDiskWriteTimeCounters, &s.m_arrDiskWriteTime, disks, true},
        {14, &m_arrNetLinkCounters, &s.m_arrNetLink, nets, s.IsAvailable(NETLINK)},
        {15, &m_arrNetReceiveCounters, &s.m_arrNetReceive, nets, s.IsAvailable(NETRECEIVE)},
        {16, &m_arrNetSendCounters, &s.m_arrNetSend, nets, s.IsAvailable(NETSEND)},
    };
    for (const Row& row : rows) {
        if (!row.enabled) continue;
        for (std::size_t i = 1; i < row.count; ++i) {
            if (GetCounterValue((*row.handles)[i], (*row.values)[i]) != 0) return -row.row;
        }
    }

    // "All" is the mean over processors.
    uint64_t load = 0;
    for (std::size_t i = 1; i < cpus; ++i) load += s.m_arrCpuLoad[i];
    // Example: four processors at 10, 20, 30 and 40 give 100 / 4 = 25; with no processor listed
    // the value stays 0.
    s.m_arrCpuLoad[0] = cpus > 1 ? load / (cpus - 1) : load;

    // Rates and free megabytes add up, time shares are means, and the free share is weighted
    // by drive size.
    for (auto* values : {&s.m_arrDiskFreeMB, &s.m_arrDiskFreePercent, &s.m_arrDiskRead,
                         &s.m_arrDiskWrite, &s.m_arrDiskReadTime, &s.m_arrDiskWriteTime}) {
        (*values)[0] = 0;
    }
    // Total size is rebuilt per drive from free megabytes and free percent; a drive at 0 percent
    // adds nothing to it, but its free megabytes still count.
    uint64_t sizeMB = 0;
    for (std::size_t i = 1; i < disks; ++i) {
        s.m_arrDiskFreeMB[0] += s.m_arrDiskFreeMB[i];
        s.m_arrDiskRead[0] += s.m_arrDiskRead[i];
        s.m_arrDiskWrite[0] += s.m_arrDiskWrite[i];
        s.m_arrDiskReadTime[0] += s.m_arrDiskReadTime[i];
        s.m_arrDiskWriteTime[0] += s.m_arrDiskWriteTime[i];
        if (s.m_arrDiskFreePercent[i] != 0) {
            // Example: 50000 MB free at 25 percent gives a size of 200000 MB.
            sizeMB += s.m_arrDiskFreeMB[i] * 100 / s.m_arrDiskFreePercent[i];
        }
    }
    if (disks > 1) {
        // Example: drives of 200000 MB (50000 free) and 20000 MB (10000 free) give 60000 * 100 /
        // 220000 = 27 percent; with no size known the share stays 0.
        if (sizeMB != 0) s.m_arrDiskFreePercent[0] = s.m_arrDiskFreeMB[0] * 100 / sizeMB;
        // Read and write time shares are means over the drives, disks - 1 of them, since index 0
        // is the aggregate.
        s.m_arrDiskReadTime[0] /= disks - 1;
        s.m_arrDiskWriteTime[0] /= disks - 1;
    }

    for (auto* values : {&s.m_arrNetLink, &s.m_arrNetReceive, &s.m_arrNetSend}) {
        (*values)[0] = 0;
        for (std::size_t i = 1; i < nets; ++i) (*values)[0] += (*values)[i];
    }

    // Adds element by element over the shorter of the two arrays, index 0 included, so the
    // aggregates have sums too; link speed and uptime are not summed.
    auto accumulate = [](std::vector<uint64_t>& sums, const std::vector<uint64_t>& values) {
        for (std::size_t i = 0; i < sums.size() && i < values.size(); ++i) sums[i] += values[i];
    };
    accumulate(s.m_arrCpuLoadSum, s.m_arrCpuLoad);
    accumulate(s.m_arrDiskReadSum, s.m_arrDiskRead);
    accumulate(s.m_arrDiskReadTimeSum, s.m_arrDiskReadTime);
    accumulate(s.m_arrDiskWriteSum, s.m_arrDiskWrite);
    accumulate(s.m_arrDiskWriteTimeSum, s.m_arrDiskWriteTime);
    accumulate(s.m_arrDiskFreeMBSum, s.m_arrDiskFreeMB);
    accumulate(s.m_arrDiskFreePercentSum, s.m_arrDiskFreePercent);
    accumulate(s.m_arrNetReceiveSum, s.m_arrNetReceive);
    accumulate(s.m_arrNetSendSum, s.m_arrNetSend);
    s.m_nProcessesSum += s.m_nProcesses;
    s.m_nThreadsSum += s.m_nThreads;
    s.m_nMemUsedSum += s.m_nMemUsed;
    s.m_nMemPagesSum += s.m_nMemPages;
    s.m_nMemPagefileSum += s.m_nMemPagefile;
    return 0;
}

// Records which counter the list is built for, lists processes afresh and adds one counter per
// process to m_hQueryProcessList; -1 to -4 mark the failing step.
int CPDH::AddProcessList() {
    m_log.LogDebug("CPDH::AddProcessList()");
    int counterIndex = m_nProcessCounter.load();
    m_cur.m_nProcessCounterQueried = counterIndex;
    if (EnumerateInstances(kProcessObject, m_cur.m_arrProcessNames, true) != 0) return -1;
    std::size_t count = m_cur.m_arrProcessNames.size();
    m_arrProcessCounters.assign(count, 0);
    m_cur.m_arrProcessValues.assign(count, 0);
    std::string objectName, counterName;
    if (GetLocalizedPdhName(kProcessObject, objectName) != 0) return -2;
    if (GetLocalizedPdhName(static_cast<uint32_t>(counterIndex), counterName) != 0) return -3;
    std::string prefix = "\\\\" + GetAddress() + "\\" + objectName + "(";
    int duplicates = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = m_cur.m_arrProcessNames[i];
        // Equal names are adjacent after sorting and are told apart by an index: bash, bash, sshd
        // give bash#0, bash#1, sshd#0.
        duplicates = (i > 0 && name == m_cur.m_arrProcessNames[i - 1]) ? duplicates + 1 : 0;
        std::string path = prefix + name + "#" + std::to_string(duplicates) + ")\\" + counterName;
        PDH_STATUS status = m_pdh->AddCounter(m_hQueryProcessList, path, &m_arrProcessCounters[i]);
        m_pdhStatus = status;
        if (!PdhSucceeded(status, IgnoreMinorErrors())) {
            LogPdhErrorWithName("PdhAddCounter(%s), error: 0x%08X", path, status);
            return -4;
        }
    }
    return 0;
}

// Must follow AddProcessList in the same pass: it reads each process counter, then removes all of
// them and clears the handles.
int CPDH::GetProcessListValues() {
    m_log.LogDebug("CPDH::GetProcessListValues()");
    for (std::size_t i = 0; i < m_arrProcessCounters.size(); ++i) {
        PDH_STATUS status =
            m_pdh->GetFormattedCounterValue(m_arrProcessCounters[i], &m_cur.m_arrProcessValues[i]);
        m_pdhStatus = status;
        // A process that ended since it was listed reads as invalid data; keep going.
        if (status != PDH_INVALID_DATA && !PdhSucceeded(status, IgnoreMinorErrors())) {
            m_log.LogDebug("PdhGetFormattedCounterValue(), error: 0x%08X", status);
            return -1;
        }
    }
    // Removing the counters here leaves the process query empty between passes, so the next pass
    // adds counters for the processes running then.
    for (PDH_HCOUNTER counter : m_arrProcessCounters) {
        PDH_STATUS status = m_pdh->RemoveCounter(counter);
        m_pdhStatus = status;
        if (!PdhSucceeded(status, IgnoreMinorErrors())) {
            m_log.LogDebug("PdhRemoveCounter(), error: 0x%08X", status);
            return -2;
        }
    }
    m_arrProcessCounters.clear();
    // The list counts as valid only if the selected counter did not change while it was read;
    // otherwise a list of the old counter would be marked valid after SetCounterIndex cleared the
    // flag.
    if (m_cur.m_nProcessCounterQueried == m_nProcessCounter.load()) m_bProcessListValid = 1;
    return 0;
}

void CPDH::SetCounterIndex(int counterIndex) {
    m_log.LogDebug("CPDH::SetCounterIndex(%d)", counterIndex);
    // Only a real change invalidates the list: exchange returns the previous index, so setting the
    // same index again keeps it.
    if (m_nProcessCounter.exchange(counterIndex) != counterIndex) m_bProcessListValid = 0;
}

void CPDH::EnableProcessList(bool on) {
    m_log.LogDebug("CPDH::EnableProcessList(%d)", on ? 1 : 0);
    // Same rule as SetCounterIndex, for switching the process list on or off.
    if (m_bProcessList.exchange(on ? 1 : 0) != (on ? 1 : 0)) m_bProcessListValid = 0;
}

// Copies m_cur outside the lock, so readers wait only for the pointer swap; a reader keeps its
// snapshot alive through the shared pointer after a newer one replaces it.
void CPDH::Publish() {
    auto copy = std::make_shared<const CHostSamples>(m_cur);
    std::lock_guard lock(m_publishMutex);
    m_published = std::move(copy);
}

// Returns the current snapshot under m_publishMutex; it stays unchanged for as long as the caller
// holds it.
std::shared_ptr<const CHostSamples> CPDH::GetSamples() const {
    std::lock_guard lock(m_publishMutex);
    return m_published;
}

// Names follow positions in the published list: index 0 is "All CPUs", index n is "CPU #n",
// whatever the instance is called.
void CPDH::GetCpuDisplayNames(std::vector<std::string>& names) const {
    auto samples = GetSamples();
    names.clear();
    for (std::size_t i = 0; i < samples->m_arrCpuNames.size(); ++i) {
        names.push_back(i == 0 ? "All CPUs" : "CPU #" + std::to_string(i));
    }
}

void CPDH::GetDiskDisplayNames(std::vector<std::string>& names) const {
    auto samples = GetSamples();
    names.clear();
    for (std::size_t i = 0; i < samples->m_arrDiskNames.size(); ++i) {
        names.push_back(i == 0 ? "All Disk Drives" : "Drive " + samples->m_arrDiskNames[i]);
    }
}

void CPDH::GetNetDisplayNames(std::vector<std::string>& names) const {
    auto samples = GetSamples();
    names.clear();
    for (std::size_t i = 0; i < samples->m_arrNetNames.size(); ++i) {
        std::string name = i == 0 ? "All Network Adapters" : samples->m_arrNetNames[i];
        // Underscores in adapter names show as slashes, e.g. a_b shows as a/b.
        if (i != 0) std::replace(name.begin(), name.end(), '_', '/');
        names.push_back(std::move(name));
    }
}
