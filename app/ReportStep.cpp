/*
 * Builds report rows from hosts' current samples and hands them to the report log writer when a
 * report is due.
 */
#include "app/ReportStep.h"

#include "config/Settings.h"
#include "engine/Pdh.h"
#include "engine/ValueFacts.h"

ReportValues CurrentReportValues(const CHostSamples& s) {
    ReportValues values{};
    // Stored numbers of instance 0 (free space in megabytes), each in its report column.
    for (const ValueFact& fact : ValueFacts()) {
        // Each fact writes its stored number into its own report column; columns no fact names
        // stay zero.
        values[fact.reportColumn] = StoredValue(s, fact.value, 0);
    }
    return values;
}

void RunReportStep(CReportLogWriter& writer, const std::vector<CPDH*>& hosts) {
    // Report type 0 turns the report log off.
    if (AppSettings().m_nReportType == 0 || !writer.IsReportDue()) return;
    for (CPDH* host : hosts) {
        if (!host->m_bDataValid) continue;
        writer.Add(host->GetHost(), host->GetAddress(), CurrentReportValues(*host->GetSamples()));
    }
}
