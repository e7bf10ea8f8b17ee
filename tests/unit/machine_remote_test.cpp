// The remote loop run here through bash with pipes, as sshd would run it, and compared with
// what the local reader sees of the same machine at about the same time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/machine/LocalMachineSource.h"
#include "platform/machine/RemoteProtocol.h"
#include "support/MachineFixture.h"

// Declared for posix_spawnp, which passes this process's environment on to bash.
extern char** environ;

namespace {

// Runs bash -c with an optional prelude followed by RemoteCommand(), as a child whose standard
// input and output are pipes, and reads framed answers from it. One ResponseReader lives for the
// whole shell and is told once to expect the greeting, so bytes past one answer carry over into
// the next Ask.
class RemoteShell {
public:
    // prelude: shell commands run before the loop starts, as a login shell might.
    explicit RemoteShell(const std::string& prelude = {}) {
        ::signal(SIGPIPE, SIG_IGN);
        // SIGPIPE is ignored above so that a write to an exited shell fails with an error Ask can
        // report, instead of killing the test.
        int toShell[2], fromShell[2];
        // Both pipes are close-on-exec, so bash keeps only the two ends placed at 0 and 1 by dup2,
        // whose copies lose that flag. On failure m_pid stays -1 and Ask reports it.
        if (::pipe2(toShell, O_CLOEXEC) != 0 || ::pipe2(fromShell, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, toShell[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, fromShell[1], 1);
        // The prelude is plain text placed before the command, so it runs first in the same shell,
        // for example printing a banner.
        std::string command = prelude + RemoteCommand();
        char arg0[] = "bash", arg1[] = "-c";
        char* argv[] = {arg0, arg1, command.data(), nullptr};
        if (::posix_spawnp(&m_pid, "bash", &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(toShell[0]);
        ::close(fromShell[1]);
        // The parent keeps the write end of the shell's input and the read end of its output. It
        // has closed the child's ends, so end of file is seen when either side quits.
        m_in = toShell[1];
        m_out = fromShell[0];
        m_reader.ExpectGreeting();
    }
    ~RemoteShell() {
        ::close(m_in);  // the loop ends at the end of its input
        ::close(m_out);
        // m_pid is positive only after a successful spawn, so no wait is done for a shell that
        // never started.
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    ::testing::AssertionResult Ask(const std::string& request, RawSnapshot& answer) {
        if (m_pid <= 0) {
            return ::testing::AssertionFailure() << "bash did not start";
        }
        // Requests are written whole in one call; a short write counts as failure and is not
        // retried.
        if (::write(m_in, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            return ::testing::AssertionFailure() << "request not written";
        }
        // The read size is arbitrary, since the reader accepts answers split at any byte.
        char buffer[65536];
        for (;;) {
            // Only a guard against a hang; the answer comes in milliseconds.
            pollfd pfd{m_out, POLLIN, 0};
            if (::poll(&pfd, 1, 60000) != 1) {
                return ::testing::AssertionFailure() << "no answer";
            }
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            // Zero means bash closed its output, so no further answer can come.
            if (n <= 0) {
                return ::testing::AssertionFailure() << "the loop ended";
            }
            switch (m_reader.Feed(buffer, static_cast<std::size_t>(n))) {
                case ResponseReader::State::NeedMore:
                    continue;
                case ResponseReader::State::Malformed:
                    return ::testing::AssertionFailure() << m_reader.Error();
                case ResponseReader::State::Complete:
                    // Take also resets the reader for the next request.
                    answer = m_reader.Take();
                    return ::testing::AssertionSuccess();
            }
        }
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    ResponseReader m_reader;
};

// A child process with a given name (comm) until the object goes.
class NamedChild {
public:
    // ready tells the parent that the name is set. m_hold keeps the child alive until the
    // destructor closes its write end.
    explicit NamedChild(const char* name) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(m_hold, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = ::fork();
        // In the child, its own copy of the hold write end must close, or its read below would
        // never see end of file. PR_SET_NAME sets the name the kernel reports for the task; the
        // child then signals ready and blocks.
        if (m_pid == 0) {
            ::close(m_hold[1]);
            ::prctl(PR_SET_NAME, name);
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(m_hold[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_hold[0]);
        // Waiting for the byte makes sure the name is set before the test reads the process
        // tables.
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
    }
    // Closing the last write end makes the child's blocked read return 0, so it exits and waitpid
    // reaps it.
    ~NamedChild() {
        ::close(m_hold[1]);
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_hold[2] = {-1, -1};
};

// Machine-wide sections have plain names. Per-process ones such as pstat/7 hold a slash and are
// left out, since the set of processes differs between the two reads.
std::set<std::string> MachineSectionNames(const RawSnapshot& raw) {
    std::set<std::string> names;
    for (const auto& [name, text] : raw.sections) {
        if (name.find('/') == std::string::npos) {
            names.insert(name);
        }
    }
    return names;
}

// Returns a pointer into the snapshot's list, valid while the snapshot lives, or nullptr when the
// pid was not sampled.
const ProcessSample* FindProcess(const MachineSnapshot& s, pid_t pid) {
    auto it = std::find_if(s.processList.begin(), s.processList.end(),
                           [&](const ProcessSample& p) { return p.pid == pid; });
    return it == s.processList.end() ? nullptr : &*it;
}

TEST(RemoteScript, SnapshotMatchesTheLocalReader) {
    // Twelve bytes, short enough for the kernel task name. The ") (" would mislead a parser that
    // finds the name by parentheses, and the newline and raw bytes show whether anything is cut or
    // altered.
    const char kOddName[] = "x) (y\n\xff\x01\x7f\\ z";
    NamedChild child(kOddName);
    ASSERT_GT(child.Pid(), 0);
    RemoteShell shell;
    LocalMachineSource local;
    RawSnapshot remoteRaw, localRaw;
    std::string error;
    // The remote loop and the local reader sample the same machine one after the other.
    ASSERT_TRUE(shell.Ask("S stif\n", remoteRaw));
    ASSERT_TRUE(local.Fetch({true, true, true}, localRaw, error)) << error;
    MachineSnapshot remote, here;
    ASSERT_TRUE(ParseMachineSnapshot(remoteRaw, remote, error)) << error;
    ASSERT_TRUE(ParseMachineSnapshot(localRaw, here, error)) << error;

    EXPECT_EQ(MachineSectionNames(remoteRaw), MachineSectionNames(localRaw));
    auto first = [](const auto& pair) { return pair.first; };
    EXPECT_EQ(NamesOf(remote.cpus, first), NamesOf(here.cpus, first));
    auto name = [](const auto& item) { return item.name; };
    EXPECT_EQ(NamesOf(remote.disks, name), NamesOf(here.disks, name));
    EXPECT_EQ(NamesOf(remote.nets, name), NamesOf(here.nets, name));
    for (std::size_t i = 0; i < std::min(remote.nets.size(), here.nets.size()); ++i) {
        EXPECT_EQ(remote.nets[i].speedMbps, here.nets[i].speedMbps) << here.nets[i].name;
    }
    // ASSERT here keeps the per-index loop below within remote.mounts, since equal name lists mean
    // equal sizes.
    ASSERT_EQ(NamesOf(remote.mounts, [](const MountInfo& m) { return m.mountPoint; }),
              NamesOf(here.mounts, [](const MountInfo& m) { return m.mountPoint; }));
    for (std::size_t i = 0; i < here.mounts.size(); ++i) {
        SCOPED_TRACE(here.mounts[i].mountPoint);
        // The f in the request asks for free space, so every remote mount must carry it.
        EXPECT_TRUE(remote.mounts[i].hasSpace);
        EXPECT_EQ(remote.mounts[i].hasSpace, here.mounts[i].hasSpace);
        EXPECT_EQ(remote.mounts[i].blocks, here.mounts[i].blocks);
    }
    // Processes start and end between the two reads, so the counts may differ by up to 10.
    EXPECT_NEAR(static_cast<double>(remote.processes), static_cast<double>(here.processes), 10);
    EXPECT_NEAR(static_cast<double>(remote.processList.size()),
                static_cast<double>(here.processList.size()), 10);
    EXPECT_EQ(remote.clockTicks, here.clockTicks);
    EXPECT_EQ(remote.pageSize, here.pageSize);

    // Names of any bytes arrive intact, and stable fields agree.
    for (pid_t pid : {child.Pid(), ::getpid()}) {
        SCOPED_TRACE(pid);
        const ProcessSample* there = FindProcess(remote, pid);
        const ProcessSample* mine = FindProcess(here, pid);
        ASSERT_TRUE(there && mine);
        EXPECT_EQ(there->name, mine->name);
        // Start time is fixed for the life of a process, so both reads must agree exactly.
        EXPECT_EQ(there->startTicks, mine->startTicks);
        EXPECT_TRUE(there->hasStatus && there->hasIo);
    }
    EXPECT_EQ(FindProcess(remote, child.Pid())->name, kOddName);
}

TEST(RemoteScript, SystemInfoAndOtherRequests) {
    RemoteShell shell;
    RawSnapshot raw, localRaw;
    std::string error;
    ASSERT_TRUE(shell.Ask("I\n", raw));
    ASSERT_TRUE(LocalMachineSource().FetchSystemInfo(localRaw, error)) << error;
    // System info must match the local reader section by section, byte for byte.
    EXPECT_EQ(raw.sections, localRaw.sections);
    const SystemInfo info = ParseSystemInfo(raw);
    EXPECT_FALSE(info.productName.empty());
    EXPECT_FALSE(info.kernelRelease.empty());

    // Later requests go to the same shell and reader, so each answer must have been read to its
    // end.
    ASSERT_TRUE(shell.Ask("S -\n", raw));
    EXPECT_EQ(raw.sections.count("pids"), 1u);
    EXPECT_EQ(raw.sections.count("statvfs"), 0u);  // free space only when asked for
    EXPECT_EQ(MachineSectionNames(raw).size(), raw.sections.size());  // no process files

    ASSERT_TRUE(shell.Ask("S sf\n", raw));
    EXPECT_EQ(raw.sections.count("statvfs"), 1u);
    // Pid 1 exists on any running Linux system; its stat section shows that s brings only the stat
    // file of each process.
    EXPECT_EQ(raw.sections.count("pstat/1"), 1u);
    EXPECT_EQ(raw.sections.count("pstatus/1"), 0u);
    EXPECT_EQ(raw.sections.count("pio/1"), 0u);

    // An unknown request still gets an (empty) answer, so the reader is never left waiting.
    ASSERT_TRUE(shell.Ask("what\n", raw));
    EXPECT_TRUE(raw.sections.empty());
}

TEST(RemoteScript, WhatTheLoginShellPrintsFirstIsSkipped) {
    // The prelude prints before the greeting, including a line shaped like a header, which the
    // reader must skip rather than parse.
    RemoteShell shell("printf 'Welcome!\\n@@ not a header\\n'; ");
    RawSnapshot raw;
    ASSERT_TRUE(shell.Ask("S -\n", raw));
    EXPECT_EQ(raw.sections.count("stat"), 1u);
}

}  // namespace
