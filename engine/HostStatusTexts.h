#pragma once

#include <string>

class CPDH;

// The user-visible text of a failed run, grouped by the step that failed: resolving (-1),
// connecting (-2 to -7) or querying (-8 to -14), with "Retrying in %d seconds." when the host
// reconnects. separator joins the two sentences (a space in logs, a line break in balloons).
std::string HostFailureText(int result, const std::string& host, unsigned reconnectDelay,
                            const char* separator = " ");
// Why the host's last run failed, as both the window and the headless mode tell it: the text of
// the failed step (above) and, after separator, what the collector ran into when it said (the
// name that did not resolve, the refused connection, the logon or the lost connection). Read
// after the host's HS_FAILED notice, before it starts again. name: the host as the user gave
// it, when that should be shown instead of the collector's resolved name.
std::string HostFailureReason(const CPDH& host, const char* separator = " ",
                              const std::string& name = {});
// The balloon title of the same group.
std::string HostFailureTitle(int result);
// The activity-log text of a status change; empty for codes that have none.
std::string HostStatusLogText(int code, const std::string& host);
