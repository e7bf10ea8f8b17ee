/*
 * Holds the process-wide log queue in an atomic pointer, so any thread may set or read it.
 */
#include "logging/AppLogQueue.h"

#include <atomic>

namespace {
std::atomic<IAppLogQueue*> g_pAppLogQueue{nullptr};
}

void SetAppLogQueue(IAppLogQueue* pQueue) {
    g_pAppLogQueue.store(pQueue);
}

IAppLogQueue* GetAppLogQueue() {
    return g_pAppLogQueue.load();
}
