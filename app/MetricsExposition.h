#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/MetricsSnapshot.h"
#include "platform/ProcessUsage.h"

// The hosts' values in the text formats Prometheus scrapes: the classic text exposition
// (version 0.0.4) or OpenMetrics 1.0. Names carry base units (bytes, seconds, ratios 0-1);
// counters end in _total. Values of a host appear only while it has valid samples, so a
// failed host never shows its last values as current ones.
enum class MetricsFormat { Text, OpenMetrics };

// The format an Accept header asks for: OpenMetrics when it names application/openmetrics-text.
MetricsFormat MetricsFormatFor(const std::string& accept);
const char* MetricsContentType(MetricsFormat format);

// Pure: the page for these hosts and this process at the time now.
std::string RenderMetrics(const std::vector<HostMetrics>& hosts, const ProcessUsage& process,
                          std::chrono::system_clock::time_point now, MetricsFormat format);

// A label value escaped for the exposition (backslash, double quote, line feed).
std::string EscapeLabelValue(const std::string& value);
