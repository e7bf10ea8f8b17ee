/*
 * Maps unit indexes to texts and factors, names and checks rule values, draws random rule
 * identifiers, and turns a rule's entered numbers into its threshold, duration in seconds and
 * sentence. Set derives these members from the unit table, while UnitsForValue, RuleUnitText and
 * RuleNeverFiresReason consult the value facts, so the text parser offers and accepts the units
 * listed for each value.
 */
#include "rules/Rule.h"

#include <array>
#include <cstdio>
#include <random>

#include "engine/ValueFacts.h"

namespace {

constexpr uint64_t K = 1024, D = 1000;
// Indexed by unit number: byte units scale by 1024 per step, bit rates by 1000. For example, index
// 9, "kB/s", has factor 1024 and index 16, "Mbps", has factor 1,000,000.
constexpr std::array<RuleUnit, 20> kUnits = {{
    {"", 1},
    {"%", 1},
    {"B", 1},
    {"kB", K},
    {"MB", K* K},
    {"GB", K* K* K},
    {"TB", K* K* K* K},
    {"PB", K* K* K* K* K},
    {"B/s", 1},
    {"kB/s", K},
    {"MB/s", K* K},
    {"GB/s", K* K* K},
    {"TB/s", K* K* K* K},
    {"PB/s", K* K* K* K* K},
    {"bps", 1},
    {"kbps", D},
    {"Mbps", D* D},
    {"Gbps", D* D* D},
    {"Tbps", D* D* D* D},
    {"Pbps", D* D* D* D* D},
}};

}  // namespace

// Null for any index outside 0..19, which Set treats as factor 1 with no unit text.
const RuleUnit* FindRuleUnit(int32_t valueType) {
    return valueType >= 0 && valueType < static_cast<int32_t>(kUnits.size())
               ? &kUnits[static_cast<std::size_t>(valueType)]
               : nullptr;
}

std::vector<int32_t> UnitsForValue(int32_t value) {
    // Outside the known values only index 0, no unit, is offered; negative entries in a value's
    // list are skipped.
    if (value < 0 || value >= RESOURCE_VALUE_COUNT) return {0};
    std::vector<int32_t> units;
    for (int8_t unit : FactOf(static_cast<ResourceValue>(value)).ruleUnits) {
        if (unit >= 0) units.push_back(unit);
    }
    return units;
}

const char* RuleUnitText(int32_t value, int32_t valueType) {
    const RuleUnit* unit = FindRuleUnit(valueType);
    const char* text = unit ? unit->text : "";
    // A percentage kept without a unit of its own (the paging file's) still reads "%".
    const bool percent = value >= 0 && value < RESOURCE_VALUE_COUNT &&
                         FactOf(static_cast<ResourceValue>(value)).unit == ValueUnit::Percent;
    // Applies only when the chosen unit's text is empty: unit 0 on a percentage reads "%", and any
    // other unit returns its own text.
    return percent && *text == '\0' ? "%" : text;
}

std::string RuleNeverFiresReason(const CRule& rule) {
    if (rule.m_nCounter < 0 || rule.m_nCounter >= RESOURCE_VALUE_COUNT) return {};
    const ValueFact& fact = FactOf(static_cast<ResourceValue>(rule.m_nCounter));
    // A value in percent, or unit 1 comparing a share that cannot pass 100 (the free share).
    const bool percent = fact.unit == ValueUnit::Percent ||
                         (fact.percent == ValuePercent::FreeShare && rule.m_nValueType == 1);
    // Only rules on the above direction are checked, so a below rule may use any value. For
    // example, above 150 on a percentage returns the message, while above 100 returns empty.
    if (percent && rule.m_nDirection == 0 && rule.m_nValue > 100) {
        return "A percentage is never above 100%, so a rule above " +
               std::to_string(rule.m_nValue) + "% would never fire. Enter 100 or less.";
    }
    return {};
}

const char* RuleCounterName(int32_t value) {
    // Built once on first call; values without a fact keep an empty string, and the returned
    // pointers stay valid for the program's life.
    static const auto names = [] {
        std::array<std::string, RESOURCE_VALUE_COUNT> quoted;
        for (const ValueFact& fact : ValueFacts()) {
            quoted[static_cast<std::size_t>(fact.value)] = std::string("'") + fact.label + "'";
        }
        return quoted;
    }();
    return value >= 0 && value < RESOURCE_VALUE_COUNT
               ? names[static_cast<std::size_t>(value)].c_str()
               : "";
}

std::string NewRuleId() {
    // One generator per thread, seeded from the system's entropy.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }()};
    uint64_t high = generator(), low = generator();
    // Version 4, variant 1.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 36 characters plus the terminator: 8, 4 and 4 hex digits from the high word's top 32 bits
    // and its two 16-bit halves, then 4 and 12 from the low word's top 16 and bottom 48 bits.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

CRule::CRule() : m_strId(NewRuleId()) {}

bool CRule::operator==(const CRule& other) const {
    return m_strId == other.m_strId && m_nResourceKind == other.m_nResourceKind &&
           m_nCounter == other.m_nCounter && m_nDirection == other.m_nDirection &&
           m_nValue == other.m_nValue && m_nValueType == other.m_nValueType &&
           m_nDuration == other.m_nDuration && m_nDurationType == other.m_nDurationType;
}

void CRule::Set(int32_t kind, int32_t counter, int32_t direction, int32_t value, int32_t valueType,
                int32_t duration, int32_t durationType, const std::string& id) {
    m_nResourceKind = kind;
    m_nCounter = counter;
    m_nDirection = direction;
    m_nValue = value;
    m_nValueType = valueType;
    m_nDuration = duration;
    m_nDurationType = durationType;
    const RuleUnit* unit = FindRuleUnit(valueType);
    // The value enters as unsigned 32 bits; the product wraps modulo 2^64.
    m_nThreshold = static_cast<uint64_t>(static_cast<uint32_t>(value)) * (unit ? unit->factor : 1);
    static constexpr int32_t kSecondsPer[] = {1, 60, 3600};
    // Unknown duration types count as seconds; for example, 1 with type 2 gives 3600.
    int32_t per = durationType >= 0 && durationType <= 2 ? kSecondsPer[durationType] : 1;
    m_nDurationSeconds = static_cast<int32_t>(static_cast<int64_t>(duration) * per);
    // An empty id draws a new identifier, so calling Set without an id also changes an existing
    // rule's identifier.
    m_strId = id.empty() ? NewRuleId() : id;

    static constexpr const char* kUnitWords[][2] = {
        {"second", "seconds"}, {"minute", "minutes"}, {"hour", "hours"}};
    const char* const* words =
        kUnitWords[durationType >= 0 && durationType <= 2 ? durationType : 0];
    char number[32];
    m_strText = "Trigger when ";
    m_strText += RuleCounterName(counter);
    m_strText += " is ";
    // Any direction other than 1 reads "above".
    m_strText += direction == 1 ? "below" : "above";
    std::snprintf(number, sizeof number, " %d", value);
    m_strText += number;
    m_strText += unit ? unit->text : "";
    std::snprintf(number, sizeof number, " for %d ", duration);
    m_strText += number;
    // Singular only for exactly 1, so 0 reads "0 seconds".
    m_strText += words[duration == 1 ? 0 : 1];
}
