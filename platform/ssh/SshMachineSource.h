#pragma once

#include <memory>
#include <string>

#include "platform/machine/MachineSource.h"
#include "platform/ssh/SshConnection.h"

// A machine read over SSH: one session, one channel running RemoteCommand(), one request line
// and one answer per Fetch or FetchSystemInfo.
//
// Threads: ConnectSshMachine runs on the collector's thread and blocks while it connects,
// logs in and starts the remote command; that thread then owns the source (Fetch,
// FetchSystemInfo, destruction). Cancel() on the source, or on `cancel`, may come from any
// thread at any time and makes a blocked connect, Fetch or FetchSystemInfo return within
// about 100 ms; it is for good (connect again with a new token).
//
// Each request waits at most kRequestTimeoutSeconds. A time-out, a malformed answer or a
// closed channel leaves the source broken: every later call fails at once with the same
// reason, and the collector connects again.
inline constexpr int kSshRequestTimeoutSeconds = 10;

// Null on failure, with a reason in `error` (never the password) and its kind.
std::unique_ptr<IMachineSource> ConnectSshMachine(const SshTarget& target, std::string& error,
                                                  SshErrorKind& kind,
                                                  std::shared_ptr<SshCancelToken> cancel = nullptr);
