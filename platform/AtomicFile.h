#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Small, size-limited file helpers shared by the stores that keep state in files.

// Reads a whole file; nullopt when it cannot be opened or read, or is larger than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Reads a whole regular file of at most maxBytes. Anything else (a folder, a pipe, a device)
// is refused before a byte is read, so a pipe never blocks the caller. On failure `error` says
// why, naming the path: "/x: No such file or directory", "/x is not a regular file",
// "/x is larger than 64 MiB".
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& error);

// Which permission bits the file written gets.
enum class FileModeRule {
    KeepExisting,  // an existing file's bits; mode only for a new file
    Always,        // mode, also over an existing file (files that hold secrets)
};

// Replaces path with contents so that readers see either the old or the new file, never a
// half-written one: a temporary file in the same folder is written, flushed to disk and renamed
// over the target. Missing parent folders are created. Returns false (and leaves the old file)
// when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& contents, unsigned mode = 0644,
                         FileModeRule rule = FileModeRule::KeepExisting);

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);

// The folder part of a path ("" for a bare name).
std::string ParentDirectory(const std::string& path);
