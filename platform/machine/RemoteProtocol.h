#pragma once

#include <cstddef>
#include <string>

#include "platform/machine/MachineSnapshot.h"

// The conversation with a remote machine over one SSH channel. The channel runs
// RemoteCommand(): a loop in the remote shell that waits for a request line on its standard
// input and answers with the requested files as sections, reading them with shell built-ins so
// that a collect starts no process on the remote side.
//
// Requests: "S <flags>\n" for a snapshot, where flags are the letters 's' (per-process stat),
// 't' (status) and 'i' (io), or "-" for no process files; "I\n" for the system information.
// Answer: sections "@@ <name> <length>\n<length bytes>\n", then "@@END\n".

// The command line for the channel; a constant of ours, no remote text is ever put into it.
std::string RemoteCommand();
std::string SnapshotRequestLine(const ProcessFields& fields);
std::string SystemInfoRequestLine();

// Splits an answer as it arrives. Bounded: an answer over kMaxResponseBytes, or one that does
// not follow the format, is Malformed.
class ResponseReader {
public:
    enum class State { NeedMore, Complete, Malformed };
    static constexpr std::size_t kMaxResponseBytes = 64u << 20;

    // For a stream from the start of the remote loop: everything up to its greeting line
    // (whatever the login shell printed first, at most kMaxGreetingNoise bytes) is skipped.
    void ExpectGreeting() { m_bAwaitGreeting = true; }
    static constexpr std::size_t kMaxGreetingNoise = 64u << 10;

    State Feed(const char* data, std::size_t size);
    State GetState() const { return m_state; }
    // The sections of a complete answer; resets the reader for the next one (bytes fed past
    // the end marker are kept for it). Empty, and nothing changes, when no answer is complete.
    // Malformed stays: the stream cannot be trusted past it.
    RawSnapshot Take();
    const std::string& Error() const { return m_strError; }

private:
    State Parse();
    State Fail(std::string reason);
    bool SkipToGreeting();

    std::string m_strBuffer;
    std::size_t m_nParsed = 0;       // bytes of m_strBuffer already taken apart
    std::size_t m_nAnswerBytes = 0;  // bytes of the current answer taken apart
    bool m_bInBody = false;          // a section header was read, its body is awaited
    bool m_bAwaitGreeting = false;
    std::string m_strSection;
    std::size_t m_nSectionBytes = 0;
    RawSnapshot m_snapshot;
    State m_state = State::NeedMore;
    std::string m_strError;
};
