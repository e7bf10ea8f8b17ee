#pragma once

#include <string>

#include "engine/EngineTypes.h"
#include "engine/Pdh.h"
#include "engine/ValueFormat.h"

// One host's samples as the texts the main window, notifications and reports show. Reads the
// collector's published samples, so any thread may call it.
class CHostValues : public CPDH, public CValueFormat {
public:
    std::string GetCurrentText(ResourceValue value, int instance) const;
    std::string GetAverageText(ResourceValue value, int instance) const;
    // The selected process column's value at a position of the process list.
    std::string GetProcessValueText(int position) const;
    std::string GetUptimeText() const;
    std::string GetBootTimeText() const;
    std::string GetAverageLabel() const;

    // The current value of one instance in its unit (bytes, counts, percent; free space in
    // bytes), the number its text shows; 0 where it is not available (the text says "N/A").
    // Sort keys use it.
    static uint64_t CurrentValue(const CHostSamples& s, ResourceValue value, int instance);
    // The texts of one set of samples, for callers that hold a snapshot already; "N/A" for a
    // value the host does not supply (engine/ValueFacts.h).
    static std::string CurrentText(const CHostSamples& s, ResourceValue value, int instance);
    static std::string AverageText(const CHostSamples& s, ResourceValue value, int instance);
    static std::string ProcessValueText(const CHostSamples& s, int position);
};
