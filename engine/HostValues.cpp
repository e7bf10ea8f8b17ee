/*
 * Turns a CHostSamples snapshot into numbers and display text. The static functions work on any
 * snapshot given to them. The Get… members apply them to the host's snapshot from GetSamples,
 * which is fetched anew for each call. A value that IsValueAvailable rejects reads as 0 for
 * numbers and as NOT_AVAILABLE for text.
 */
#include "engine/HostValues.h"

#include <ctime>

#include "engine/ValueFacts.h"

namespace {

// A negative or past-the-end index reads 0, so a position beyond a shorter list never indexes out
// of range.
uint64_t At(const std::vector<uint64_t>& values, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size()
               ? values[static_cast<std::size_t>(i)]
               : 0;
}

// A value in its unit as text, with its percentage where it has one.
std::string UnitText(const ValueFact& fact, uint64_t value, uint64_t percent) {
    // The percentage is shown only for the Bytes and BytesPerSecond units; the other units ignore
    // it.
    const bool withPercent = fact.percent != ValuePercent::None;
    switch (fact.unit) {
        case ValueUnit::Percent:
            return CValueFormat::FormatPercent(value);
        case ValueUnit::Count:
            return CValueFormat::FormatNumber(value);
        case ValueUnit::Bytes:
            return withPercent
                       ? CValueFormat::FormatWithPercent(CValueFormat::FormatBytes(value), percent)
                       : CValueFormat::FormatBytes(value);
        case ValueUnit::BytesPerSecond:
            return withPercent ? CValueFormat::FormatRateWithPercent(value, percent)
                               : CValueFormat::FormatRate(value);
        case ValueUnit::BitsPerSecond:
            return CValueFormat::FormatBits(value);
    }
    // Reached only for a unit value outside the enum's cases.
    return CValueFormat::NOT_AVAILABLE;
}

}  // namespace

// An unavailable value returns 0, which a numeric caller cannot tell apart from a measured zero;
// CurrentText can tell them apart.
uint64_t CHostValues::CurrentValue(const CHostSamples& s, ResourceValue value, int i) {
    return IsValueAvailable(s, value, i) ? UnitValue(s, value, i) : 0;
}

std::string CHostValues::CurrentText(const CHostSamples& s, ResourceValue value, int i) {
    if (!IsValueAvailable(s, value, i)) return NOT_AVAILABLE;
    return UnitText(FactOf(value), UnitValue(s, value, i), PercentValue(s, value, i));
}

// This works like CurrentText, but uses the average unit value and the average percentage.
std::string CHostValues::AverageText(const CHostSamples& s, ResourceValue value, int i) {
    if (!IsValueAvailable(s, value, i)) return NOT_AVAILABLE;
    return UnitText(FactOf(value), AverageUnitValue(s, value, i), AveragePercentValue(s, value, i));
}

// The format is chosen by the counter that the last process pass queried; any counter not listed
// gives empty text, as does a missing position, which formats a 0.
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

// The snapshot pointer is dereferenced without a check, so it must be set before any text is asked
// for.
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
    // The boot time is derived from the current clock and the snapshot's uptime.
    return FormatBootTime(std::time(nullptr), GetSamples()->m_nUptime);
}

std::string CHostValues::GetAverageLabel() const {
    // The label's span is now minus the averaging start; a start 600 seconds ago gives 600.
    return FormatAverageLabel(std::time(nullptr) - GetSamples()->m_timeAverageStart);
}
