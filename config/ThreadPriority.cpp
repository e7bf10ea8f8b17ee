#include "config/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include "config/Settings.h"

void ApplyThreadPriority() {
    int setting = AppSettings().m_nThreadPriority;
    if (setting != 0) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), setting < 0 ? 5 : -5);
    }
}
