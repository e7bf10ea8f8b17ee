/*
 * Parses a one-line rule into a CRule and an instance number, rejecting each malformed part with
 * its own message. Words are split on whitespace and a detached unit is joined to its number. Then
 * the value name, direction, threshold with unit, duration and optional instance are checked in
 * that order against the value facts and the unit table. Last, the built rule is checked to be
 * able to fire.
 */
#include "rules/RuleText.h"

#include <strings.h>

#include <cctype>
#include <sstream>
#include <vector>

#include "engine/ValueFacts.h"

namespace {

bool ParseCount(const std::string& text, int32_t& out) {
    // At most nine digits and no sign, so stoi can neither overflow nor throw; an empty string is
    // rejected.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    out = std::stoi(text);
    return true;
}

}  // namespace

std::optional<CRule> ParseRuleText(const std::string& text, int& instance, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // For example, "CPULOAD above 90 % for 10 seconds" has seven words; the fourth is joined to
    // the third, giving "90%" and the six-word form.
    for (std::string word; in >> word;) words.push_back(word);
    // "<value> <above|below> <number>[unit] [unit] for <number> <unit> [on <instance>]"
    if (words.size() == 7 || words.size() == 9) {
        // A unit written apart from its number: join them.
        words[2] += words[3];
        words.erase(words.begin() + 3);
    }
    if ((words.size() != 6 && words.size() != 8) || words[3] != "for" ||
        (words.size() == 8 && words[6] != "on")) {
        error =
            "expected '<value> above|below <threshold>[unit] for <n> seconds|minutes|hours"
            " [on <instance>]'";
        return std::nullopt;
    }
    int32_t value = -1;
    for (const ValueFact& fact : ValueFacts()) {
        // The name match ignores case, and if several facts match, the last one wins; direction,
        // "for", "on" and the duration words are case-sensitive.
        if (strcasecmp(words[0].c_str(), fact.name) == 0) value = fact.value;
    }
    if (value < 0) {
        error = "unknown value '" + words[0] + "' (CPULOAD, CPUPROCESSES, ... NETLINK)";
        return std::nullopt;
    }
    int32_t direction = words[1] == "above" ? 0 : words[1] == "below" ? 1 : -1;
    if (direction < 0) {
        error = "expected 'above' or 'below', not '" + words[1] + "'";
        return std::nullopt;
    }
    std::size_t digits = 0;
    while (digits < words[2].size() && std::isdigit(static_cast<unsigned char>(words[2][digits]))) {
        ++digits;
    }
    int32_t threshold = 0;
    // A threshold with no leading digits, such as "%90", fails here; whatever follows the digits
    // becomes the unit text.
    if (!ParseCount(words[2].substr(0, digits), threshold)) {
        error = "expected a whole number as threshold, not '" + words[2] + "'";
        return std::nullopt;
    }
    std::string unitText = words[2].substr(digits);
    int32_t unit = -1;
    for (int32_t candidate : UnitsForValue(value)) {
        // A percentage without a unit of its own is written with "%" or without a unit.
        if (unitText == FindRuleUnit(candidate)->text ||
            unitText == RuleUnitText(value, candidate)) {
            // If several offered units match, the last one is kept.
            unit = candidate;
        }
    }
    if (unit < 0) {
        std::string offered;
        for (int32_t candidate : UnitsForValue(value)) {
            offered += offered.empty() ? "" : ", ";
            std::string shown = FindRuleUnit(candidate)->text;
            offered += shown.empty() ? "no unit" : shown;
        }
        error = "unit '" + unitText + "' does not fit " +
                FactOf(static_cast<ResourceValue>(value)).name + " (" + offered + ")";
        return std::nullopt;
    }
    int32_t duration = 0;
    if (!ParseCount(words[4], duration)) {
        error = "expected a whole number of seconds, minutes or hours, not '" + words[4] + "'";
        return std::nullopt;
    }
    const std::string& per = words[5];
    // A prefix match, so "second", "seconds" and "secondsx" all give 0, and "hour" or "hours" give
    // 2.
    int32_t durationType = per.rfind("second", 0) == 0   ? 0
                           : per.rfind("minute", 0) == 0 ? 1
                           : per.rfind("hour", 0) == 0   ? 2
                                                         : -1;
    if (durationType < 0) {
        error = "expected seconds, minutes or hours, not '" + per + "'";
        return std::nullopt;
    }
    // Reset before parsing, so a rule without "on" targets instance 0.
    instance = 0;
    if (words.size() == 8 && !ParseCount(words[7], instance)) {
        error = "expected an instance number after 'on', not '" + words[7] + "'";
        return std::nullopt;
    }
    CRule rule;
    rule.Set(value / 3, value, direction, threshold, unit, duration, durationType);
    // On success this clears error, because RuleNeverFiresReason returns empty for a rule that can
    // fire.
    error = RuleNeverFiresReason(rule);
    if (!error.empty()) return std::nullopt;
    return rule;
}
