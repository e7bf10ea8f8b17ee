/*
 * An atomic pointer holds the process-wide status receiver, so any thread may set or read it.
 */
#include "engine/EngineTypes.h"

#include <atomic>

namespace {
std::atomic<IHostStatusSink*> g_hostStatusSink{nullptr};
}

void SetHostStatusSink(IHostStatusSink* sink) {
    g_hostStatusSink.store(sink);
}
IHostStatusSink* GetHostStatusSink() {
    return g_hostStatusSink.load();
}
