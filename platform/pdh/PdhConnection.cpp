/*
 * Serves counter queries for one machine from snapshots fetched through an IMachineSource. Fetch
 * asks the source for one raw snapshot, parses it, copies slow figures from the last snapshot when
 * they were not read, and publishes the result as m_latest under a new generation number. Queries
 * and counters live in two maps keyed by handles drawn from one counter. CollectQueryData moves a
 * query's current snapshot to previous and takes m_latest, fetching only when no recent,
 * sufficient snapshot is waiting, and GetFormattedCounterValue computes from that pair. A source
 * must be set before enumerating or adding counters, and a rate reads valid data only after two
 * collects of its query.
 */
#include "platform/pdh/PdhConnection.h"

#include <algorithm>
#include <chrono>

void CPdhConnection::SetSource(std::shared_ptr<IMachineSource> source) {
    std::lock_guard lock(m_sourceMutex);
    m_source = std::move(source);
}

// The pointer is copied under the lock and used outside it, so the source stays alive through
// Cancel even if SetSource replaces it meanwhile, and a slow Cancel does not hold the mutex.
void CPdhConnection::Cancel() {
    std::shared_ptr<IMachineSource> source;
    {
        std::lock_guard lock(m_sourceMutex);
        source = m_source;
    }
    if (source) source->Cancel();
}

PDH_STATUS CPdhConnection::LookupPerfNameByIndex(uint32_t index, std::string& name) const {
    if (!m_source) return PDH_CSTATUS_NO_MACHINE;
    auto found = PdhNameOfIndex(index);
    if (!found) return PDH_INVALID_ARGUMENT;
    name = *found;
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::EnumObjects(bool) {
    return m_source ? PDH_CSTATUS_VALID_DATA : PDH_CSTATUS_NO_MACHINE;
}

PDH_STATUS CPdhConnection::Fetch(ProcessFields fields) {
    if (!m_source) return PDH_CSTATUS_NO_MACHINE;
    // Free space and link speeds change slowly and cost more to read (a process start on a
    // remote machine): they are read when a query shows them and the last reading is older
    // than kSlowFiguresMaxAge, and carried over in between.
    auto now = std::chrono::steady_clock::now();
    // Example: with a free-space counter open and fetches 2 s apart, space is read again only once
    // 4.9 s have passed since the last reading; without a previous snapshot it is always read when
    // needed.
    fields.slowFigures =
        NeedsSlowFigures() && (!m_latest || now - m_lastSlowFigures >= kSlowFiguresMaxAge);
    RawSnapshot raw;
    auto snapshot = std::make_shared<MachineSnapshot>();
    // On failure m_latest, its time and the generation stay as they were, and the reason is left
    // in m_strLastError.
    if (!m_source->Fetch(fields, raw, m_strLastError) ||
        !ParseMachineSnapshot(raw, *snapshot, m_strLastError)) {
        return PDH_CSTATUS_NO_MACHINE;
    }
    m_latestAt = now;
    m_latestFields = fields;
    if (fields.slowFigures) {
        m_lastSlowFigures = now;
    } else if (m_latest) {
        // Space and speed figures not read this time come from the previous snapshot, so their
        // counters keep their last values between slow reads.
        CarryOverSlowFigures(*m_latest, *snapshot);
    }
    m_latest = std::move(snapshot);
    // A new generation tells every query holding an older one that a snapshot it has not taken is
    // waiting.
    ++m_nGeneration;
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::EnumObjectItems(const std::string& objectName,
                                           std::vector<std::string>& counters,
                                           std::vector<std::string>& instances) {
    const PdhObjectDef* object = FindPdhObjectByName(objectName);
    if (!m_source) return PDH_CSTATUS_NO_MACHINE;
    if (!object) return PDH_CSTATUS_NO_OBJECT;
    ProcessFields fields{};
    if (object->instances == InstanceKind::Process) {
        // Listing processes comes right before collecting their counters: fetch what that
        // collect will need, so it can take this snapshot instead of another round trip.
        fields = m_lastProcessFields;
        // stat is always added because every process counter needs it, as in FieldsNeeded.
        fields.stat = true;
    }
    // A snapshot younger than kReuseWindow that has at least the wanted fields is used as it is;
    // generations are not checked, since listing changes no query.
    bool fresh = m_latest && std::chrono::steady_clock::now() - m_latestAt < kReuseWindow &&
                 Covers(m_latestFields, fields);
    if (!fresh) {
        PDH_STATUS status = Fetch(fields);
        if (status != PDH_CSTATUS_VALID_DATA) return status;
    }
    counters.clear();
    for (uint32_t index : object->counters) {
        // Every index in an object's list is in the counter table, so this lookup is never null.
        counters.push_back(FindPdhCounter(index)->name);
    }
    instances = PdhInstanceNames(*object, *m_latest);
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::OpenQuery(PDH_HQUERY* query) {
    if (!query) return PDH_INVALID_ARGUMENT;
    *query = m_nNextHandle++;
    m_queries[*query] = Query{};
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::AddCounter(PDH_HQUERY query, const std::string& path,
                                      PDH_HCOUNTER* counter) {
    auto q = m_queries.find(query);
    if (q == m_queries.end() || !counter) return PDH_INVALID_HANDLE;
    auto parsed = ParsePdhCounterPath(path);
    if (!parsed) return PDH_CSTATUS_BAD_COUNTERNAME;
    // The machine part must equal this connection's name exactly.
    if (parsed->machine != m_strMachine) return PDH_CSTATUS_NO_MACHINE;
    if (!m_source) return PDH_CSTATUS_NO_MACHINE;
    // Non-null, because parsing succeeds only for a known object name.
    const PdhObjectDef* object = FindPdhObject(parsed->object);
    if (std::find(object->counters.begin(), object->counters.end(), parsed->counter) ==
        object->counters.end()) {
        return PDH_CSTATUS_NO_COUNTER;
    }
    *counter = m_nNextHandle++;
    m_counters[*counter] = Counter{query, std::move(*parsed)};
    q->second.counters.push_back(*counter);
    return PDH_CSTATUS_VALID_DATA;
}

bool CPdhConnection::Covers(const ProcessFields& have, const ProcessFields& want) {
    // True when have includes every field that want asks for. Example: {stat, io} covers {stat}
    // but not {stat, status}.
    return (have.stat || !want.stat) && (have.status || !want.status) && (have.io || !want.io);
}

bool CPdhConnection::NeedsSlowFigures() const {
    return std::any_of(m_counters.begin(), m_counters.end(), [](const auto& entry) {
        const PdhCounterPath& path = entry.second.path;
        // 236 and 510 are the LogicalDisk and Network Interface indexes, and 410, 408 and 520
        // their free-space and link-speed counters; the search spans the counters of every query.
        return (path.object == 236 && (path.counter == 410 || path.counter == 408)) ||
               (path.object == 510 && path.counter == 520);
    });
}

void CPdhConnection::CarryOverSlowFigures(const MachineSnapshot& from, MachineSnapshot& to) {
    for (NetCounters& net : to.nets) {
        for (const NetCounters& old : from.nets) {
            if (old.name == net.name) net.speedMbps = old.speedMbps;
        }
    }
    for (MountInfo& mount : to.mounts) {
        for (const MountInfo& old : from.mounts) {
            // A mount matches only on mount point and device numbers together, so another device
            // now mounted at the same point does not inherit the old space figures.
            if (old.mountPoint == mount.mountPoint && old.major == mount.major &&
                old.minor == mount.minor) {
                mount.hasSpace = old.hasSpace;
                mount.blockSize = old.blockSize;
                mount.blocks = old.blocks;
                mount.freeBlocks = old.freeBlocks;
                mount.availBlocks = old.availBlocks;
            }
        }
    }
}

ProcessFields CPdhConnection::FieldsNeeded() const {
    ProcessFields fields{};
    // Spans the counters of every open query, so a single fetch serves them all.
    for (const auto& [handle, counter] : m_counters) {
        if (counter.path.object != 230) continue;
        switch (counter.path.counter) {
            case 178:
            case 184:
                fields.status = true;
                break;
            case 1420:
            case 1422:
            case 1424:
                fields.io = true;
                break;
            default:
                break;
        }
        // The name is in the stat file, so every process counter needs it.
        fields.stat = true;
    }
    return fields;
}

PDH_STATUS CPdhConnection::CollectQueryData(PDH_HQUERY query) {
    auto q = m_queries.find(query);
    if (q == m_queries.end()) return PDH_INVALID_HANDLE;
    ProcessFields fields = FieldsNeeded();
    // Stored only when some process counter exists, so EnumObjectItems keeps asking for the fields
    // of the last process counters.
    if (fields.Any()) m_lastProcessFields = fields;
    bool fresh = m_latest && std::chrono::steady_clock::now() - m_latestAt < kReuseWindow &&
                 Covers(m_latestFields, fields);
    // Example: query A collects at t=0 and fetches generation 1; query B collects 100 ms later,
    // finds that snapshot fresh while its own generation is 0, and takes it without fetching; A
    // collecting again 100 ms after that finds its generation current and returns with its pair
    // unchanged.
    if (fresh && q->second.generation >= m_nGeneration) {
        // This query holds the snapshot taken a moment ago already: a pass that starts right
        // after the previous one ended measures from there instead of asking the machine twice.
        return PDH_CSTATUS_VALID_DATA;
    }
    // A snapshot fetched for another query that this one has not taken yet is shared.
    if (!fresh || q->second.generation >= m_nGeneration) {
        // Reached when the snapshot is stale or lacks fields, or when this query already holds it.
        PDH_STATUS status = Fetch(fields);
        if (status != PDH_CSTATUS_VALID_DATA) return status;
    }
    // previous takes the old current, so a rate comes from this query's last two collects.
    q->second.previous = std::move(q->second.current);
    q->second.current = m_latest;
    q->second.generation = m_nGeneration;
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::GetFormattedCounterValue(PDH_HCOUNTER counter, uint64_t* value) {
    auto c = m_counters.find(counter);
    if (c == m_counters.end() || !value) return PDH_INVALID_HANDLE;
    // The counter's query is always present, because CloseQuery erases a query's counters together
    // with the query.
    const Query& q = m_queries.at(c->second.query);
    *value = 0;
    // Before the first collect there is no snapshot; after only one, rate counters fail inside
    // ComputePdhValue for lack of a previous snapshot.
    if (!q.current) return PDH_INVALID_DATA;
    return ComputePdhValue(c->second.path, *q.current, q.previous.get(), *value);
}

PDH_STATUS CPdhConnection::RemoveCounter(PDH_HCOUNTER counter) {
    auto c = m_counters.find(counter);
    if (c == m_counters.end()) return PDH_INVALID_HANDLE;
    auto& list = m_queries.at(c->second.query).counters;
    // The handle also leaves its query's list, so CloseQuery later erases no stale handle.
    list.erase(std::remove(list.begin(), list.end(), counter), list.end());
    m_counters.erase(c);
    return PDH_CSTATUS_VALID_DATA;
}

PDH_STATUS CPdhConnection::CloseQuery(PDH_HQUERY query) {
    auto q = m_queries.find(query);
    if (q == m_queries.end()) return PDH_INVALID_HANDLE;
    for (PDH_HCOUNTER counter : q->second.counters) m_counters.erase(counter);
    m_queries.erase(q);
    return PDH_CSTATUS_VALID_DATA;
}

// Fetched apart from counter snapshots: this changes no query, generation or m_latest, though a
// failure reason still lands in m_strLastError.
PDH_STATUS CPdhConnection::FetchSystemInfo(SystemInfo& info) {
    if (!m_source) return PDH_CSTATUS_NO_MACHINE;
    RawSnapshot raw;
    if (!m_source->FetchSystemInfo(raw, m_strLastError)) return PDH_CSTATUS_NO_MACHINE;
    info = ParseSystemInfo(raw);
    return PDH_CSTATUS_VALID_DATA;
}
