/*
 * Reads and writes small state files with POSIX calls. Both readers end in ReadAndClose, which
 * fails once the total would pass maxBytes. ReadRegularFile adds a stat before opening and an
 * fstat after, so only regular files are read. WriteFileAtomically builds the folder chain through
 * MakeDirectories, writes a uniquely named temporary file beside the target, syncs it, renames it
 * over the target and syncs the folder.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Reads fd to its end and closes it; nullopt on a read error or past maxBytes.
std::optional<std::string> ReadAndClose(int fd, std::size_t maxBytes) {
    std::string data;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // This runs per chunk before appending. It catches a file that grew after
        // ReadRegularFile's size test, and it is ReadWholeFile's only size limit.
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string SizeText(std::size_t bytes) {
    // Whole mebibytes read as "64 MiB"; 1000000 stays "1000000 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return ReadAndClose(fd, maxBytes);
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& error) {
    auto fail = [&](std::string why) {
        error = std::move(why);
        return std::nullopt;
    };
    auto systemError = [&](int code) { return fail(path + ": " + std::strerror(code)); };
    auto notRegular = [&](const struct stat& st) {
        return fail(path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file"));
    };
    // Devices and pipes are never opened: opening one may block or act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return systemError(errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    // Non-blocking and checked again, in case something else took the file's place meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return systemError(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is saved before close(), which may change it.
        int code = errno;
        ::close(fd);
        // When fstat failed, st still holds the earlier regular-file stat, so this tells a failed
        // fstat apart from a descriptor that names something else.
        return S_ISREG(st.st_mode) ? systemError(code) : notRegular(st);
    }
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(path + " is larger than " + SizeText(maxBytes));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto data = ReadAndClose(fd, maxBytes);
    if (!data) return fail(path + " could not be read or grew larger than " + SizeText(maxBytes));
    return data;
}

std::string ParentDirectory(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "/etc" gives "/", "a/b" gives "a", and "name" gives "".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) {
        return true;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    std::string parent = ParentDirectory(path);
    // parent != path stops the recursion at "/", whose parent is itself.
    if (!parent.empty() && parent != path && !MakeDirectories(parent, mode)) {
        return false;
    }
    // EEXIST counts as success when the folder appeared between stat and mkdir.
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

static bool WriteAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, unsigned mode,
                         FileModeRule rule) {
    std::string dir = ParentDirectory(path);
    if (!MakeDirectories(dir)) {
        return false;
    }
    // A unique name per writer, so two writers never share one temporary file.
    std::string tmp = path + ".tmp-XXXXXX";
    // mkostemp fills in the X's of tmp in place and creates the file with mode 0600, which fchmod
    // replaces below.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool keep = rule == FileModeRule::KeepExisting && ::stat(path.c_str(), &st) == 0;
    ::fchmod(fd, keep ? (st.st_mode & 07777) : mode);
    bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    // close runs even after a failed write, and its own error fails the whole write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
