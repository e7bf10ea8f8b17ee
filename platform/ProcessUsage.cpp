/*
 * Gathers this process's resource use: CPU time from getrusage, memory from /proc/self/statm, the
 * start time from /proc/self/stat turned into seconds since the epoch, and descriptor counts from
 * /proc/self/fd and the open-file limit. Each source is read on its own, so one that fails leaves
 * only its own fields at 0.
 */
#include "platform/ProcessUsage.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/FileLimit.h"
#include "platform/machine/ProcText.h"

namespace {

// The process start in clock ticks after boot: field 22 of /proc/self/stat, counted after the
// command name's closing parenthesis, since the name itself may hold spaces and parentheses.
double StartTimeSeconds() {
    FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file) return 0;
    char line[1024];
    bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return 0;
    const char* p = std::strrchr(line, ')');
    if (!p) return 0;
    // After ")": state is field 3, starttime field 22.
    const std::string_view rest(p + 1);
    std::size_t pos = 0;
    std::string_view field;
    // Twenty calls, for fields 3 through 22, leave field holding the start time.
    for (int n = 3; n <= 22; ++n) field = proctext::NextField(rest, pos);
    const uint64_t ticks = proctext::ParseU64(field).value_or(0);
    long hz = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (ticks == 0 || hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0;
    double sinceBoot = static_cast<double>(ticks) / static_cast<double>(hz);
    double bootAge = static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9;
    // Start equals now, minus time since boot, plus the start offset; e.g. 5000 ticks at 100 Hz is
    // 50 s after boot, so on a machine up 3600 s the start lies 3550 s before now.
    return static_cast<double>(std::time(nullptr)) - bootAge + sinceBoot;
}

uint64_t OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return 0;
    uint64_t count = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    // The descriptor opendir holds appears in the listing itself, so it is subtracted.
    return count > 0 ? count - 1 : 0;  // not the one reading the folder
}

}  // namespace

ProcessUsage ReadProcessUsage() {
    ProcessUsage usage;
    rusage self{};
    if (::getrusage(RUSAGE_SELF, &self) == 0) {
        usage.cpuSeconds = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                           static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    }
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0, resident = 0;
        if (std::fscanf(file, "%llu %llu", &pages, &resident) == 2) {
            auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
            // statm counts pages, so both sizes are scaled by the page size.
            usage.virtualBytes = pages * page;
            usage.residentBytes = resident * page;
        }
        std::fclose(file);
    }
    usage.startTimeSeconds = StartTimeSeconds();
    usage.openDescriptors = OpenDescriptors();
    long limit = OpenFileLimit();
    usage.maxDescriptors = limit > 0 ? static_cast<uint64_t>(limit) : 0;
    return usage;
}
