/*
 * Raises and reports the descriptor limit and words the errors of running out. RaiseOpenFileLimit
 * lifts the soft limit to the hard one, falling back to the kernel's nr_open ceiling when that is
 * refused. The error texts read the limit again through OpenFileLimit.
 */
#include "platform/FileLimit.h"

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

long RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return OpenFileLimit();
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            // The kernel refuses more than fs.nr_open, which an unlimited hard limit exceeds.
            long nrOpen = 0;
            if (FILE* file = std::fopen("/proc/sys/fs/nr_open", "r")) {
                if (std::fscanf(file, "%ld", &nrOpen) != 1) nrOpen = 0;
                std::fclose(file);
            }
            // Example: soft 1024, hard unlimited and nr_open 1048576 set the soft limit to
            // 1048576; an unreadable file leaves 0 and no retry.
            if (nrOpen > static_cast<long>(limit.rlim_cur)) {
                raised.rlim_cur = static_cast<rlim_t>(nrOpen);
                ::setrlimit(RLIMIT_NOFILE, &raised);
            }
        }
    }
    return OpenFileLimit();
}

long OpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return ::sysconf(_SC_OPEN_MAX);
    // -1 stands for no limit; DescriptorShortageText prints a number only when it is positive.
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

bool IsDescriptorShortage(int error) {
    return error == EMFILE || error == ENFILE;
}

std::string DescriptorShortageText(int error) {
    if (error == ENFILE) return "too many open files in the system (fs.file-max)";
    const long limit = OpenFileLimit();
    return limit > 0 ? "too many open files (this process may open " + std::to_string(limit) + ")"
                     : std::string("too many open files");
}

std::string SystemErrorText(int error) {
    return IsDescriptorShortage(error) ? DescriptorShortageText(error) : std::strerror(error);
}

int DescriptorShortageNow() {
    // An eventfd is a cheap probe that needs one descriptor, which is given back at once.
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return IsDescriptorShortage(errno) ? errno : 0;
}
