/*
 * Reads a Linux machine's figures from files under a root folder into named text sections of a
 * RawSnapshot. Fetch reads eight machine-wide /proc files through descriptors kept in slots
 * between calls and adds sysconf values. It may add interface speeds and file-system space, which
 * needs the mountinfo just read. It then lists numeric /proc entries and reads the per-process
 * files asked for. Every read lands in one shared, growing buffer, so each text is copied into its
 * section before the next read. Opens refused for want of descriptors fail the call at its end.
 */
#include "platform/machine/LocalMachineSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/FileLimit.h"
#include "platform/machine/ProcText.h"

namespace {

// The buffer starts at 64 KiB and doubles up to 16 MiB. A file that fills 16 MiB is refused.
constexpr std::size_t kInitialBuffer = 64u << 10;
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Closes the directory stream when it leaves scope. Get is null when opendir failed, and Fd may
// only be used when it is not.
class Dir {
public:
    explicit Dir(const std::string& path) : m_dir(::opendir(path.c_str())) {}
    ~Dir() {
        if (m_dir) {
            ::closedir(m_dir);
        }
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* Get() const { return m_dir; }
    int Fd() const { return ::dirfd(m_dir); }

private:
    DIR* m_dir;
};

std::string NumberLine(uint64_t value) {
    return std::to_string(value) + "\n";
}

// sysconf gives -1 for an unknown or failed name. The section is then empty, and the parser keeps
// its own default.
std::string SysconfLine(int name) {
    const long value = ::sysconf(name);
    return value > 0 ? NumberLine(static_cast<uint64_t>(value)) : std::string();
}

// Rejects empty names and names such as "." or "self", leaving only process directories.
bool AllDigits(const char* name) {
    if (*name == 0) {
        return false;
    }
    for (; *name; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

LocalMachineSource::~LocalMachineSource() {
    for (int fd : m_keptFds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

LocalMachineSource::LocalMachineSource(std::string root)
    : m_strRoot(std::move(root)), m_buffer(kInitialBuffer) {
    // The trailing slash lets Path join by plain concatenation. An empty root becomes "/".
    if (m_strRoot.empty() || m_strRoot.back() != '/') {
        m_strRoot += '/';
    }
}

void LocalMachineSource::Cancel() {
    m_bCancelled = true;
}

std::string LocalMachineSource::Path(std::string_view relative) const {
    // Leading slashes are dropped, so "/proc" and "proc" both give root + "proc" without a doubled
    // slash.
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    return m_strRoot + std::string(relative);
}

bool LocalMachineSource::ReadOpenFile(int fd, bool singleRead, std::string_view& text) {
    // Reads from offset 0 whatever the descriptor's position, so that a kept descriptor reads
    // the file's fresh contents again.
    std::size_t size = 0;
    for (;;) {
        // For example, a full 64 KiB buffer grows to 128 KiB and reading resumes at offset 65536.
        // Once 16 MiB is full, the file is given up.
        if (size == m_buffer.size()) {
            if (size >= kMaxFileBytes) {
                return false;
            }
            m_buffer.resize(std::min(size * 2, kMaxFileBytes));
        }
        const ssize_t n =
            ::pread(fd, m_buffer.data() + size, m_buffer.size() - size, static_cast<off_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
        // A single read that exactly fills the buffer is not taken as the end: the loop grows the
        // buffer and reads on.
        if (singleRead && size < m_buffer.size()) {
            break;
        }
    }
    // An empty file counts as unreadable. The view points into m_buffer and stays valid only until
    // the next read.
    if (size == 0) {
        return false;
    }
    text = std::string_view(m_buffer.data(), size);
    return true;
}

bool LocalMachineSource::ReadFile(int dirFd, const char* path, bool singleRead,
                                  std::string_view& text) {
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only a descriptor shortage is remembered. Any other failure just leaves the section out.
        NoteShortage(errno);
        return false;
    }
    const bool ok = ReadOpenFile(fd, singleRead, text);
    ::close(fd);
    return ok;
}

bool LocalMachineSource::ReadKeptFile(std::size_t slot, int dirFd, const char* path,
                                      std::string_view& text) {
    // Generated files read again from offset 0 give fresh contents, so the machine-wide ones
    // stay open between collects: two system calls fewer per file and pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // This is a reference, so opening and closing below update the slot itself.
        int& fd = m_keptFds[slot];
        if (fd < 0) {
            fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) {
                NoteShortage(errno);
                return false;
            }
        }
        // These files are generated whole: a short read is their end.
        if (ReadOpenFile(fd, true, text)) {
            // Kept only while descriptors are plentiful: a session of many local hosts would
            // otherwise hold eight each and leave none for its SSH hosts.
            if (m_nKeepBelow >= 0 && fd >= m_nKeepBelow) {
                ::close(fd);
                fd = -1;
            }
            return true;
        }
        // A descriptor that went bad is opened afresh once.
        ::close(fd);
        fd = -1;
    }
    return false;
}

bool LocalMachineSource::AddFile(RawSnapshot& out, std::string name, int dirFd, const char* path,
                                 bool singleRead) {
    std::string_view text;
    if (!ReadFile(dirFd, path, singleRead, text)) {
        return false;
    }
    // The text is copied because the next read reuses the buffer. A section of the same name is
    // replaced.
    out.sections.insert_or_assign(std::move(name), std::string(text));
    return true;
}

void LocalMachineSource::NoteShortage(int error) {
    if (IsDescriptorShortage(error)) {
        m_nShortage = error;
    }
}

bool LocalMachineSource::ShortageFails(std::string& error) {
    if (m_nShortage == 0) {
        return false;
    }
    // A snapshot with files missing would read as a machine without them.
    error = "cannot read " + Path("proc") + ": " + DescriptorShortageText(m_nShortage);
    return true;
}

// out is cleared first, so a failed call leaves no partial sections.
bool LocalMachineSource::Fetch(const ProcessFields& fields, RawSnapshot& out, std::string& error) {
    out.sections.clear();
    if (m_bCancelled) {
        error = "cancelled";
        return false;
    }
    // The shortage is tracked per call, so an earlier one does not fail later passes.
    m_nShortage = 0;
    const long limit = OpenFileLimit();
    // With a limit of 1024, descriptors numbered 512 and up are closed after each read instead of
    // kept. Without a known limit, all are kept.
    m_nKeepBelow = limit > 0 ? limit / 2 : -1;
    const std::string procPath = Path("proc");
    Dir proc(procPath);
    if (!proc.Get()) {
        const int why = errno;
        error = "cannot open " + procPath + ": " + SystemErrorText(why);
        return false;
    }
    // Each entry's index is its slot in m_keptFds. The eight entries match the eight slots, so
    // their order must stay fixed.
    static const struct {
        const char* section;
        const char* path;
    } kFiles[] = {
        {section::kStat, "stat"},
        {section::kMeminfo, "meminfo"},
        {section::kVmstat, "vmstat"},
        {section::kUptime, "uptime"},
        {section::kLoadavg, "loadavg"},
        {section::kDiskstats, "diskstats"},
        {section::kMountinfo, "self/mountinfo"},
        {section::kNetDev, "net/dev"},
    };
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        std::string_view text;
        // A file that cannot be read leaves its section absent. The parser requires stat and
        // uptime and treats the others as optional.
        if (ReadKeptFile(i, proc.Fd(), kFiles[i].path, text)) {
            out.sections.insert_or_assign(kFiles[i].section, std::string(text));
        }
    }
    out.sections[section::kClockTicks] = SysconfLine(_SC_CLK_TCK);
    out.sections[section::kPageSize] = SysconfLine(_SC_PAGESIZE);
    // AddStatvfs reads the mountinfo section, so it must run after the loop above.
    if (fields.slowFigures) {
        AddNetSpeeds(out);
        AddStatvfs(out);
    }

    // m_pids is filled here and walked by AddProcesses. The same pids go into the section, one per
    // line.
    m_pids.clear();
    std::string pids;
    while (dirent* entry = ::readdir(proc.Get())) {
        if (!AllDigits(entry->d_name)) {
            continue;
        }
        int32_t pid = 0;
        auto [ptr, ec] =
            std::from_chars(entry->d_name, entry->d_name + std::strlen(entry->d_name), pid);
        // from_chars fails on a value beyond int32, so such an entry is skipped rather than
        // truncated.
        if (ec != std::errc() || *ptr != 0) {
            continue;
        }
        m_pids.push_back(pid);
        pids += entry->d_name;
        pids += '\n';
    }
    out.sections[section::kPids] = std::move(pids);
    if (!AddProcesses(fields, proc.Fd(), out)) {
        out.sections.clear();
        error = "cancelled";
        return false;
    }
    // This check comes last, so a shortage met in any step above fails the whole call.
    if (ShortageFails(error)) {
        out.sections.clear();
        return false;
    }
    return true;
}

bool LocalMachineSource::AddProcesses(const ProcessFields& fields, int procFd, RawSnapshot& out) {
    // When no per-process field is asked for, not even the stat files are read.
    if (!fields.Any()) {
        return true;
    }
    char path[32];
    std::string name;
    for (int32_t pid : m_pids) {
        if (m_bCancelled) {
            return false;
        }
        char* const end = std::to_chars(path, path + 16, pid).ptr;
        const std::string_view pidText(path, static_cast<std::size_t>(end - path));
        auto add = [&](const char* prefix, const char* file) {
            // The suffix is written after the pid each time, reusing the same buffer. For pid 1234
            // the section name is the prefix followed by "1234".
            std::strcpy(end, file);
            name.assign(prefix).append(pidText);
            return AddFile(out, name, procFd, path, true);
        };
        // A process that ended meanwhile has no stat; its other files are not worth a try.
        if (!add(section::kProcStatPrefix, "/stat")) {
            continue;
        }
        if (fields.status) {
            add(section::kProcStatusPrefix, "/status");
        }
        if (fields.io) {
            add(section::kProcIoPrefix, "/io");
        }
    }
    return true;
}

// Builds one "<interface> <speed>" line per entry of sys/class/net, writing -1 when the speed is
// unreadable or empty. The section is empty when the folder cannot be opened.
void LocalMachineSource::AddNetSpeeds(RawSnapshot& out) {
    std::string speeds;
    Dir net(Path("sys/class/net"));
    if (!net.Get()) {
        NoteShortage(errno);
    } else {
        std::string path;
        while (dirent* entry = ::readdir(net.Get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            path.assign(entry->d_name).append("/speed");
            std::string_view text;
            // errno is cleared first, so a failure that sets none, such as an empty file, is not
            // mistaken for a missing file and gets -1.
            errno = 0;
            if (!ReadFile(net.Fd(), path.c_str(), true, text)) {
                // Unknown speed reads fail (EINVAL); only a missing file means no interface.
                if (errno == ENOENT || errno == ENOTDIR) {
                    continue;
                }
                text = {};
            }
            text = text.substr(0, text.find('\n'));
            speeds.append(entry->d_name).append(" ");
            speeds.append(text.empty() ? std::string_view("-1") : text).append("\n");
        }
    }
    out.sections[section::kNetSpeed] = std::move(speeds);
}

// Needs the mountinfo section of the same Fetch; without it, no statvfs section is written.
void LocalMachineSource::AddStatvfs(RawSnapshot& out) {
    auto mountinfo = out.sections.find(section::kMountinfo);
    if (mountinfo == out.sections.end()) {
        return;
    }
    std::string lines;
    std::string_view text = mountinfo->second;
    std::size_t pos = 0;
    std::string_view line;
    while (proctext::NextLine(text, pos, line)) {
        proctext::MountLine mount;
        if (!proctext::ParseMountLine(line, mount) ||
            !proctext::IsBlockDeviceSource(mount.source)) {
            continue;
        }
        struct statvfs st {};
        // statvfs is asked about the decoded mount point. The line "<point> <frsize> <blocks>
        // <bfree> <bavail>" keeps the escaped form, so a point with a space stays one field and
        // matches the mountinfo text the parser compares it with.
        if (::statvfs(Path(proctext::DecodeOctalEscapes(mount.mountPoint)).c_str(), &st) != 0) {
            continue;
        }
        lines.append(mount.mountPoint);
        for (uint64_t value : {uint64_t{st.f_frsize}, uint64_t{st.f_blocks}, uint64_t{st.f_bfree},
                               uint64_t{st.f_bavail}}) {
            lines.append(" ").append(std::to_string(value));
        }
        lines += '\n';
    }
    out.sections[section::kStatvfs] = std::move(lines);
}

// The root file system's creation is the installation. Where the file system keeps no birth
// time, /etc/machine-id stands in: it is written once at the first boot and left alone
// afterwards, and systemd machines all have it (unlike the Debian installer's log folder).
std::string LocalMachineSource::RootBirth() {
    // statx may succeed without a birth time, so STATX_BTIME must be in the returned mask and the
    // seconds must be positive. The result is "<seconds>\n", or empty when neither source answers.
    struct statx stx {};
    if (::statx(AT_FDCWD, m_strRoot.c_str(), 0, STATX_BTIME, &stx) == 0 &&
        (stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec > 0) {
        return NumberLine(static_cast<uint64_t>(stx.stx_btime.tv_sec));
    }
    struct stat st {};
    if (::stat(Path("etc/machine-id").c_str(), &st) == 0 && st.st_ctime > 0) {
        return NumberLine(static_cast<uint64_t>(st.st_ctime));
    }
    return {};
}

// Any of these files may be missing without failing the call; only a descriptor shortage fails it.
// They are read to end of file, not as single reads.
bool LocalMachineSource::FetchSystemInfo(RawSnapshot& out, std::string& error) {
    out.sections.clear();
    if (m_bCancelled) {
        error = "cancelled";
        return false;
    }
    m_nShortage = 0;
    // os-release is looked for in usr/lib only when the etc copy cannot be read.
    if (!AddFile(out, section::kOsRelease, AT_FDCWD, Path("etc/os-release").c_str())) {
        AddFile(out, section::kOsRelease, AT_FDCWD, Path("usr/lib/os-release").c_str());
    }
    AddFile(out, section::kKernelRelease, AT_FDCWD, Path("proc/sys/kernel/osrelease").c_str());
    AddFile(out, section::kKernelVersion, AT_FDCWD, Path("proc/sys/kernel/version").c_str());
    AddFile(out, section::kBiosDate, AT_FDCWD, Path("sys/class/dmi/id/bios_date").c_str());
    out.sections[section::kRootBirth] = RootBirth();
    out.sections[section::kClockTicks] = SysconfLine(_SC_CLK_TCK);
    out.sections[section::kPageSize] = SysconfLine(_SC_PAGESIZE);
    if (ShortageFails(error)) {
        out.sections.clear();
        return false;
    }
    return true;
}
