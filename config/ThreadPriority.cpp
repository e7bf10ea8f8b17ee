/*
 * Turns the ThreadPriority setting into a nice value for the calling thread: 0 leaves the thread
 * as it is, a negative setting gives 5 and a positive one gives -5. The call targets the thread by
 * its thread ID.
 */
#include "config/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "config/Settings.h"

namespace {

std::atomic<bool> g_warned{false};

}  // namespace

void ApplyThreadPriority(const std::function<void(const std::string&)>& warn) {
    int setting = AppSettings().m_nThreadPriority;
    if (setting == 0) return;
    int nice = setting < 0 ? 5 : -5;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0) return;
    int code = errno;
    // The flag is claimed only when a callback exists, so a thread without one leaves the single
    // warning to a later thread.
    if (!warn || g_warned.exchange(true)) return;
    warn("The thread priority '" + std::string(setting < 0 ? "Low" : "High") +
         "' could not be set (" + std::strerror(code) + "); worker threads run at normal " +
         "priority. Raising it needs the CAP_SYS_NICE capability or a nice limit (ulimit -e).");
}
