#pragma once

#include <cstdint>

enum ResourceKind : int { RK_CPU = 0, RK_DISK = 1, RK_MEMORY = 2, RK_NET = 3 };

// The twelve values of a host; a value's kind is its number divided by 3.
enum ResourceValue : int {
    CPULOAD = 0,
    CPUPROCESSES = 1,
    CPUTHREADS = 2,
    DISKREAD = 3,
    DISKWRITE = 4,
    DISKFREE = 5,
    MEMUSED = 6,
    MEMPAGES = 7,
    MEMPAGEFILE = 8,
    NETRECEIVE = 9,
    NETSEND = 10,
    NETLINK = 11,
};
inline constexpr int RESOURCE_VALUE_COUNT = 12;
constexpr ResourceKind KindOf(ResourceValue value) {
    return static_cast<ResourceKind>(value / 3);
}

enum CollectorMode : int { CM_MONITOR = 0, CM_VERIFY = 1, CM_RESOLVE = 2 };

enum HostStatus : int {
    HS_LISTCHANGED = 0,
    HS_INITIALIZING = 1,
    HS_INITIALIZED = 2,
    HS_CONNECTING = 3,
    HS_QUERYING = 4,
    HS_DATA_AVAILABLE = 5,
    HS_PROCESSES_AVAILABLE = 6,
    HS_DISCONNECTING = 7,
    HS_DISCONNECTED = 8,
    HS_FAILED = 9,
};

class CPDH;

// Receives host status changes for the main window. PostHostStatus is called from any thread
// (collectors, session code) and must only queue the notice: the receiver handles it later on
// its own thread and must check that the host is still in the host list before using it, since
// a host may be deleted meanwhile. host is null with HS_LISTCHANGED.
class IHostStatusSink {
public:
    virtual ~IHostStatusSink() = default;
    virtual void PostHostStatus(HostStatus code, CPDH* host) = 0;
};

// The process-wide receiver (the main window, or the headless table); null: nothing is posted.
void SetHostStatusSink(IHostStatusSink* sink);
IHostStatusSink* GetHostStatusSink();
