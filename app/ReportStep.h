#pragma once

#include <vector>

#include "engine/HostSamples.h"
#include "logging/LogWriters.h"

class CPDH;

// The values a report row keeps of a host: its current samples (not averages), instance 0
// (all processors, drives or adapters) where a value has instances.
ReportValues CurrentReportValues(const CHostSamples& samples);

// The report step of the one-second timer: while the report log is enabled and a report is
// due, one row per host with valid data, in list order. Hosts without valid data get none,
// and when no host has any, the report stays due.
void RunReportStep(CReportLogWriter& writer, const std::vector<CPDH*>& hosts);
