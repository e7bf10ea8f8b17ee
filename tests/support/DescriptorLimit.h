#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

// The sanitizers' runtimes need descriptors of their own (the vptr check probes memory through
// a pipe), so with every descriptor taken they report faults that are not there: tests that
// start threads with no descriptor left run in the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerRuntime = true;
#else
inline constexpr bool kSanitizerRuntime = false;
#endif

// Lowers this process's soft descriptor limit so that `headroom` descriptors are left, and
// with `fill` takes every one of them, for the life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int headroom, bool fill) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // New descriptors take the lowest free numbers below the limit: count the free ones.
        std::set<int> open;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            open.insert(std::stoi(entry.path().filename().string()));
        }
        int limit = 0;
        for (int free = 0; free < headroom; ++limit) {
            free += open.count(limit) ? 0 : 1;
        }
        m_limit = limit;
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(m_limit);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; fill && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            m_fillers.push_back(fd);
        }
    }
    ~DescriptorLimit() {
        for (int fd : m_fillers) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    long Limit() const { return m_limit; }

private:
    rlimit m_saved{};
    long m_limit = 0;
    std::vector<int> m_fillers;
};
