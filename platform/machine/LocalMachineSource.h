#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/MachineSource.h"

// The machine this program runs on, read straight from /proc and /sys with plain reads: no
// process is started and no shell is involved. It produces the sections the remote side
// produces, so one parser serves both. root points the reader at another tree ("/proc",
// "/sys", "/etc" below it), which is how tests use fixture folders.
//
// A pass is cheap enough for every second: the read buffer is kept, each file costs one
// open, one or two reads and a close, and only the per-process files asked for are read.
// A call that could not open a file for want of descriptors fails and says so.
// One thread calls Fetch and FetchSystemInfo; Cancel may come from any thread, after which
// every call fails.
class LocalMachineSource final : public IMachineSource {
public:
    explicit LocalMachineSource(std::string root = "/");
    ~LocalMachineSource() override;
    LocalMachineSource(const LocalMachineSource&) = delete;
    LocalMachineSource& operator=(const LocalMachineSource&) = delete;

    bool Fetch(const ProcessFields& fields, RawSnapshot& out, std::string& error) override;
    bool FetchSystemInfo(RawSnapshot& out, std::string& error) override;
    void Cancel() override;

private:
    // Reads dirFd/path into the shared buffer; false when it cannot be read, is empty or is
    // too large. singleRead: the file is generated whole (single_open files of /proc), so a
    // read that does not fill the buffer is its end.
    bool ReadFile(int dirFd, const char* path, bool singleRead, std::string_view& text);
    bool ReadOpenFile(int fd, bool singleRead, std::string_view& text);
    // As ReadFile for the machine-wide /proc files, whose descriptors are kept in a slot.
    bool ReadKeptFile(std::size_t slot, int dirFd, const char* path, std::string_view& text);
    // Adds the section when the file could be read.
    bool AddFile(RawSnapshot& out, std::string name, int dirFd, const char* path,
                 bool singleRead = false);
    void AddNetSpeeds(RawSnapshot& out);
    void AddStatvfs(RawSnapshot& out);
    bool AddProcesses(const ProcessFields& fields, int procFd, RawSnapshot& out);
    std::string RootBirth();
    // Remembers an open that failed for want of descriptors; ShortageFails then fails the call.
    void NoteShortage(int error);
    bool ShortageFails(std::string& error);
    std::string Path(std::string_view relative) const;

    std::string m_strRoot;  // ends with '/'
    std::vector<char> m_buffer;
    std::vector<int32_t> m_pids;
    std::array<int, 8> m_keptFds{-1, -1, -1, -1, -1, -1, -1, -1};
    long m_nKeepBelow = -1;  // descriptors from this number on are not kept; -1: all are
    int m_nShortage = 0;     // EMFILE or ENFILE met during the current call
    std::atomic<bool> m_bCancelled{false};
};
