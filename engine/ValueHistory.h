#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/HostSamples.h"

// One point of a value's history. Minute points carry the minute's lowest, mean and highest
// value; a single pass has all three equal. A gap point (the host was not connected, or the
// value could not be read) stands where a line has to break; its values are meaningless.
struct HistoryPoint {
    time_t time = 0;  // wall clock of the pass, or the start of the minute
    double low = 0;
    double mean = 0;
    double high = 0;
    bool gap = false;
};

// How far back a chart looks: single passes for 15 minutes, one-minute points beyond.
enum class HistorySpan { Minutes15, Hour, Day };
int HistorySpanSeconds(HistorySpan span);

struct HistorySummary {
    double low = 0;
    double mean = 0;
    double high = 0;
    std::size_t points = 0;
};

// A host's recent values without a database: for the twelve values of instance 0, and of any
// other instance someone asked to watch, one point per pass for the last 15 minutes and the
// lowest, mean and highest value of every minute of the last 24 hours.
//
// Slots are found from the time of the pass, so a host that was away leaves empty slots (a gap)
// and nothing has to be shifted. Time comes from a monotonic clock and is mapped to the wall
// clock only when read, so a clock step neither reorders nor overwrites what is kept. Values
// are kept as 16-bit codes, exact below 2048 and within 0.05 % above, which keeps a host's
// instance 0 under 140 kB.
//
// Threads: the collector thread is the only writer (AddPass, MarkBreak) and allocates nothing
// once the watched series exist; Watch is called from the user-interface thread and allocates
// there. Readers on any thread copy out what they need under a short lock.
class ValueHistory {
public:
    static constexpr int kPassSlots = 900;     // seconds of single passes
    static constexpr int kMinuteSlots = 1440;  // minutes of min/mean/max

    ValueHistory();
    ~ValueHistory();
    ValueHistory(const ValueHistory&) = delete;
    ValueHistory& operator=(const ValueHistory&) = delete;

    // Starts keeping value's history for another instance (a processor, drive or adapter; 0 is
    // always kept). Kept from the next pass on, for as long as the host lives.
    void Watch(ResourceValue value, int instance);
    bool IsWatched(ResourceValue value, int instance) const;

    // One pass of the collector: steadySeconds from a monotonic clock, wallSeconds from the
    // wall clock, both of the moment the samples were taken.
    void AddPass(const CHostSamples& samples, int64_t steadySeconds, time_t wallSeconds);
    // The connection ended: the next pass starts a new line.
    void MarkBreak();
    // Forgets every point (the watched series stay watched).
    void Clear();

    // The points of the span that ends at until (wall clock; 0: the last pass), oldest first,
    // with a gap point wherever the line breaks. Empty when the series is not kept.
    std::vector<HistoryPoint> Points(ResourceValue value, int instance, HistorySpan span,
                                     time_t until = 0) const;
    // Lowest, mean and highest over the last seconds before the last pass (single passes up to
    // 15 minutes, minute points beyond, up to 24 hours). Empty when nothing was kept in it.
    std::optional<HistorySummary> Summary(ResourceValue value, int instance, int seconds) const;
    // Wall clock of the last pass; 0 before the first.
    time_t LastPassTime() const;
    // Bytes held for the series kept now.
    std::size_t MemoryBytes() const;

    // The 16-bit form of a value; kMissing for no value.
    static constexpr uint16_t kMissing = 0xFFFF;
    static uint16_t Encode(uint64_t value);
    static double Decode(uint16_t code);

private:
    struct Series;

    Series* Find(ResourceValue value, int instance) const;
    void CloseMinute();
    time_t WallOf(int64_t time) const { return static_cast<time_t>(time + m_wallOffset); }

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Series>> m_series;  // instance 0 of the twelve values first

    // Monotonic history time: steady seconds plus an origin fixed at the first pass (so that
    // minutes start near the wall clock's minutes), moved on if the steady clock ever steps back.
    bool m_started = false;
    int64_t m_origin = 0;
    int64_t m_lastTime = 0;
    int64_t m_epoch = 0;        // history time of the first pass; stamps count from it
    int64_t m_wallOffset = 0;   // wall clock minus history time at the last pass
    int64_t m_openMinute = -1;  // the minute being folded
    bool m_break = true;        // the next pass starts a new line

    // Per slot: history time - m_epoch + 1 of the pass (0: empty), and whether a line starts.
    std::array<uint32_t, kPassSlots> m_passStamp{};
    std::array<uint8_t, kPassSlots> m_passStarts{};
    // Per slot: the minute number - m_epoch / 60 + 1 (0: empty).
    std::array<uint32_t, kMinuteSlots> m_minuteStamp{};
};
