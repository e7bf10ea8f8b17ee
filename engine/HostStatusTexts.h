#pragma once

#include <string>

// The user-visible text of a failed run, grouped by the step that failed: resolving (-1),
// connecting (-2 to -7) or querying (-8 to -14), with "Retrying in %d seconds." when the host
// reconnects. separator joins the two sentences (a space in logs, a line break in balloons).
std::string HostFailureText(int result, const std::string& host, unsigned reconnectDelay,
                            const char* separator = " ");
// The balloon title of the same group.
std::string HostFailureTitle(int result);
// The activity-log text of a status change; empty for codes that have none.
std::string HostStatusLogText(int code, const std::string& host);
