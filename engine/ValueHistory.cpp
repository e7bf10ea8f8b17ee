/*
 * Keeps short histories of every value for charts and summaries. There is a ring of per-pass codes
 * indexed by second, and a ring of per-minute low, mean and high codes indexed by minute; each
 * slot is stamped with its time relative to the first pass, so leftovers from an earlier lap are
 * skipped. AddPass maps the steady clock onto wall seconds, writes each series' pass slot and
 * folds it into the open minute, closing the previous minute first when the minute changes. Values
 * are packed into 16 bits by Encode. Every public method takes m_mutex, which Find and CloseMinute
 * expect held.
 */
#include "engine/ValueHistory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/ValueFacts.h"

namespace {

// Larger values use code 2048 + (shift - 1) × 1024 + (mantissa - 1024), keeping 11 significant
// bits.
constexpr int kExactBelow = 2048;  // codes below this are the value itself
constexpr int kMantissa = 1024;

// Rounds toward negative infinity: FloorDiv(-1, 60) is -1, where plain division gives 0, so
// negative times still group into whole minutes.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A modulo that never goes negative: Slot(-1, 60) is 59.
int Slot(int64_t time, int slots) {
    return static_cast<int>(((time % slots) + slots) % slots);
}

}  // namespace

// Any number outside the three spans gets the 15-minute length.
int HistorySpanSeconds(HistorySpan span) {
    switch (span) {
        case HistorySpan::Minutes15:
            return 900;
        case HistorySpan::Hour:
            return 3600;
        case HistorySpan::Day:
            return 86400;
    }
    return 900;
}

struct ValueHistory::Series {
    ResourceValue value;
    int instance;
    std::string name;  // the instance's name when it was last read; another name starts afresh
    // One ring of pass codes by second, and three rings written together when a minute closes.
    std::array<uint16_t, kPassSlots> pass;
    std::array<uint16_t, kMinuteSlots> low, mean, high;
    // The minute being folded.
    uint64_t minuteLow = 0, minuteHigh = 0;
    double minuteSum = 0;
    uint32_t minuteCount = 0;

    // Every slot starts as kMissing, so an unwritten slot reads as a gap, never as zero.
    Series(ResourceValue v, int i) : value(v), instance(i) { Clear(); }
    void Clear() {
        pass.fill(kMissing);
        low.fill(kMissing);
        mean.fill(kMissing);
        high.fill(kMissing);
        ClearMinute();
    }
    void ClearMinute() {
        // Starting low at the largest value makes the first Fold set it; a count of zero marks a
        // minute with no value.
        minuteLow = std::numeric_limits<uint64_t>::max();
        minuteHigh = 0;
        minuteSum = 0;
        minuteCount = 0;
    }
    void Fold(uint64_t v) {
        minuteLow = std::min(minuteLow, v);
        minuteHigh = std::max(minuteHigh, v);
        // The sum is a double, so many large values cannot overflow it, at the cost of exactness.
        minuteSum += static_cast<double>(v);
        ++minuteCount;
    }
};

// For example, 3000 has bit width 12, so shift is 1 and the mantissa is (3000 + 1) >> 1 = 1500,
// giving code 2048 + 476 = 2524. For 4095 the rounded mantissa reaches 2048, so it becomes 1024
// with shift 2, giving code 3072, which decodes to 4096.
uint16_t ValueHistory::Encode(uint64_t value) {
    if (value < kExactBelow) return static_cast<uint16_t>(value);
    // An 11-bit mantissa with its top bit set and a shift, rounded to the nearest.
    int shift = std::bit_width(value) - 11;
    uint64_t mantissa = ((value >> (shift - 1)) + 1) >> 1;
    if (mantissa == 2 * kMantissa) {
        mantissa = kMantissa;
        ++shift;
    }
    return static_cast<uint16_t>(kExactBelow + (shift - 1) * kMantissa +
                                 static_cast<int>(mantissa - kMantissa));
}

// Exact codes return as they are; others rebuild the mantissa and multiply by 2^shift. Code 2524
// gives rest 476, so 1500 × 2 = 3000.
double ValueHistory::Decode(uint16_t code) {
    if (code < kExactBelow) return code;
    const int rest = code - kExactBelow;
    return std::ldexp(static_cast<double>(kMantissa + rest % kMantissa), rest / kMantissa + 1);
}

ValueHistory::ValueHistory() {
    // One instance-0 series per value, in value order, so Find reaches instance 0 by index;
    // watched instances are appended after these.
    for (int v = 0; v < RESOURCE_VALUE_COUNT; ++v) {
        m_series.push_back(std::make_unique<Series>(static_cast<ResourceValue>(v), 0));
    }
}

ValueHistory::~ValueHistory() = default;

ValueHistory::Series* ValueHistory::Find(ResourceValue value, int instance) const {
    // Instance 0 is indexed directly and others are searched linearly; the caller holds m_mutex.
    if (instance == 0) return m_series[static_cast<std::size_t>(value)].get();
    for (const auto& series : m_series) {
        if (series->value == value && series->instance == instance) return series.get();
    }
    return nullptr;
}

void ValueHistory::Watch(ResourceValue value, int instance) {
    // Instance 0 is already tracked from construction, so only positive instances are added. A
    // duplicate is dropped, and the series made for it is freed on return.
    if (instance <= 0 || value < 0 || value >= RESOURCE_VALUE_COUNT) return;
    auto series = std::make_unique<Series>(value, instance);  // allocated outside the lock
    std::lock_guard lock(m_mutex);
    if (!Find(value, instance)) m_series.push_back(std::move(series));
}

bool ValueHistory::IsWatched(ResourceValue value, int instance) const {
    std::lock_guard lock(m_mutex);
    // Range checks come before Find, because Find would index m_series by value for instance 0.
    return instance >= 0 && value >= 0 && value < RESOURCE_VALUE_COUNT && Find(value, instance);
}

void ValueHistory::MarkBreak() {
    std::lock_guard lock(m_mutex);
    // The next pass starts a new segment, drawn after a gap.
    m_break = true;
}

void ValueHistory::Clear() {
    std::lock_guard lock(m_mutex);
    for (auto& series : m_series) series->Clear();
    // Zero stamps match no written slot, since stamps are stored one above their offset. With
    // m_started false, the next AddPass re-anchors the clock.
    m_passStamp.fill(0);
    m_passStarts.fill(0);
    m_minuteStamp.fill(0);
    m_started = false;
    m_openMinute = -1;
    m_break = true;
}

// Writes the folded minute into its slot; called with the lock held.
void ValueHistory::CloseMinute() {
    // There is no open minute before the first pass or right after a close.
    if (m_openMinute < 0) return;
    const int slot = Slot(m_openMinute, kMinuteSlots);
    // Stores the minute relative to the first pass's minute, plus one, which Points compares with
    // to tell this lap from older ones.
    m_minuteStamp[static_cast<std::size_t>(slot)] =
        static_cast<uint32_t>(m_openMinute - FloorDiv(m_epoch, 60) + 1);
    for (auto& series : m_series) {
        // A series with no value this minute writes kMissing into all three rings, which Points
        // draws as a gap.
        const bool any = series->minuteCount > 0;
        series->low[static_cast<std::size_t>(slot)] = any ? Encode(series->minuteLow) : kMissing;
        series->high[static_cast<std::size_t>(slot)] = any ? Encode(series->minuteHigh) : kMissing;
        // The mean is rounded to the nearest whole value: passes of 1 and 2 store 2.
        series->mean[static_cast<std::size_t>(slot)] =
            any ? Encode(
                      static_cast<uint64_t>(std::llround(series->minuteSum / series->minuteCount)))
                : kMissing;
        series->ClearMinute();
    }
    m_openMinute = -1;
}

void ValueHistory::AddPass(const CHostSamples& samples, int64_t steadySeconds, time_t wallSeconds) {
    std::lock_guard lock(m_mutex);
    // The first pass fixes m_origin so that steady seconds plus the origin equal wall seconds, and
    // m_epoch marks the time all stamps count from.
    if (!m_started) {
        m_started = true;
        m_origin = static_cast<int64_t>(wallSeconds) - steadySeconds;
        m_epoch = steadySeconds + m_origin;
        m_lastTime = m_epoch;
    }
    int64_t time = steadySeconds + m_origin;
    // For example, with the last time at 1000 and a mapped time of 990, the origin grows by 11 and
    // this pass lands at 1001.
    if (time < m_lastTime) {
        // The monotonic clock went back (a source that restarted): carry on after the last
        // pass rather than write over newer points.
        m_origin += m_lastTime + 1 - time;
        time = m_lastTime + 1;
        m_break = true;
    }
    m_lastTime = time;
    // The wall clock's distance from history time, used by WallOf and by Points' until argument.
    m_wallOffset = static_cast<int64_t>(wallSeconds) - time;

    const int64_t minute = FloorDiv(time, 60);
    if (minute != m_openMinute) {
        CloseMinute();
        m_openMinute = minute;
    }
    const auto slot = static_cast<std::size_t>(Slot(time, kPassSlots));
    // A second pass within the same second overwrites this slot.
    m_passStamp[slot] = static_cast<uint32_t>(time - m_epoch + 1);
    m_passStarts[slot] = m_break ? 1 : 0;
    m_break = false;

    for (auto& series : m_series) {
        // Only watched instances are tracked by name; instance 0 always stands for the aggregate.
        if (series->instance > 0) {
            const auto* names = InstanceNames(samples, FactOf(series->value).instances);
            const auto index = static_cast<std::size_t>(series->instance);
            if (names && index < names->size() && (*names)[index] != series->name) {
                // Another drive or adapter under this number: its past is not this one's.
                if (!series->name.empty()) series->Clear();
                series->name = (*names)[index];
            }
        }
        // An unavailable value writes kMissing and stays out of the minute's fold.
        const auto value = HistoryValue(samples, series->value, series->instance);
        series->pass[slot] = value ? Encode(*value) : kMissing;
        if (value) series->Fold(*value);
    }
}

time_t ValueHistory::LastPassTime() const {
    std::lock_guard lock(m_mutex);
    // Zero before the first pass, which Summary takes as no history.
    return m_started ? WallOf(m_lastTime) : 0;
}

std::size_t ValueHistory::MemoryBytes() const {
    std::lock_guard lock(m_mutex);
    // Counts the object, the pointer array's capacity, each Series and its name's capacity;
    // allocator overhead is not included.
    std::size_t bytes = sizeof(*this) + m_series.capacity() * sizeof(m_series[0]);
    for (const auto& series : m_series) bytes += sizeof(Series) + series->name.capacity();
    return bytes;
}

std::vector<HistoryPoint> ValueHistory::Points(ResourceValue value, int instance, HistorySpan span,
                                               time_t until) const {
    std::vector<HistoryPoint> points;
    std::lock_guard lock(m_mutex);
    const Series* series = Find(value, instance);
    if (!series || !m_started) return points;

    // A gap point where a line breaks; never first, never two in a row.
    auto gap = [&](int64_t time) {
        if (!points.empty() && !points.back().gap) points.push_back({WallOf(time), 0, 0, 0, true});
    };
    // A nonzero until, moved into history time, can push the window past the last pass; it never
    // pulls the window back before it.
    const int64_t end =
        until ? std::max<int64_t>(m_lastTime, static_cast<int64_t>(until) - m_wallOffset)
              : m_lastTime;
    if (span == HistorySpan::Minutes15) {
        points.reserve(kPassSlots + 1);
        // The window never reaches before the first pass.
        for (int64_t time = std::max(end - kPassSlots + 1, m_epoch); time <= end; ++time) {
            const auto slot = static_cast<std::size_t>(Slot(time, kPassSlots));
            // A slot stamped for another second is from an earlier lap, or was never written; it
            // is skipped without a gap.
            if (m_passStamp[slot] != static_cast<uint32_t>(time - m_epoch + 1)) continue;
            const uint16_t code = series->pass[slot];
            // A segment start, or a missing value, puts a gap before the pass.
            if (m_passStarts[slot] || code == kMissing) gap(time);
            if (code == kMissing) continue;
            const double v = Decode(code);
            // A single pass is its own low, mean and high.
            points.push_back({WallOf(time), v, v, v, false});
        }
    } else {
        const int minutes = HistorySpanSeconds(span) / 60;
        const int64_t last = FloorDiv(end, 60);
        const int64_t first = std::max(last - minutes + 1, FloorDiv(m_epoch, 60));
        points.reserve(static_cast<std::size_t>(minutes) + 1);
        for (int64_t minute = first; minute <= last; ++minute) {
            // The open minute is not in its slot yet, so it is drawn from the live accumulators
            // with an unrounded mean.
            if (minute == m_openMinute) {
                if (series->minuteCount == 0) {
                    gap(minute * 60);
                    continue;
                }
                points.push_back({WallOf(minute * 60), static_cast<double>(series->minuteLow),
                                  series->minuteSum / series->minuteCount,
                                  static_cast<double>(series->minuteHigh), false});
                continue;
            }
            const auto slot = static_cast<std::size_t>(Slot(minute, kMinuteSlots));
            // Unlike the pass ring, an unwritten or stale minute does count as a gap.
            if (m_minuteStamp[slot] != static_cast<uint32_t>(minute - FloorDiv(m_epoch, 60) + 1) ||
                series->mean[slot] == kMissing) {
                gap(minute * 60);
                continue;
            }
            points.push_back({WallOf(minute * 60), Decode(series->low[slot]),
                              Decode(series->mean[slot]), Decode(series->high[slot]), false});
        }
    }
    // A trailing gap is removed; with the lambda's rules, the list never begins or ends with a
    // gap.
    if (!points.empty() && points.back().gap) points.pop_back();
    return points;
}

std::optional<HistorySummary> ValueHistory::Summary(ResourceValue value, int instance,
                                                    int seconds) const {
    if (seconds <= 0) return std::nullopt;
    // Windows up to the pass ring's length use pass points; longer ones use a day of minute
    // points, so a window beyond a day still covers only that day.
    const HistorySpan span = seconds <= kPassSlots ? HistorySpan::Minutes15 : HistorySpan::Day;
    const time_t last = LastPassTime();
    if (last == 0) return std::nullopt;
    // Minute points are stamped with the minute's start: the one holding the window's first
    // second counts whole.
    const time_t from =
        span == HistorySpan::Minutes15 ? last - seconds + 1 : last - seconds + 1 - 59;
    // Low starts at the largest double so the first point sets it.
    HistorySummary summary{std::numeric_limits<double>::max(), 0, 0, 0};
    double sum = 0;
    for (const HistoryPoint& point : Points(value, instance, span)) {
        if (point.gap || point.time < from) continue;
        summary.low = std::min(summary.low, point.low);
        summary.high = std::max(summary.high, point.high);
        // Each point's mean weighs the same, however many passes its minute held.
        sum += point.mean;
        ++summary.points;
    }
    // A window with only gaps, or none of them in range, gives no summary.
    if (summary.points == 0) return std::nullopt;
    summary.mean = sum / static_cast<double>(summary.points);
    return summary;
}
