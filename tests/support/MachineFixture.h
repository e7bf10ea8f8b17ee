#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/LocalMachineSource.h"
#include "support/TempDir.h"

// Raw snapshots of the fixture machines under fixtures/machine/<case>, read by the local reader
// pointed at the fixture tree. What comes from system calls rather than files (statvfs,
// root_birth) is replaced by <case>/sections/<name> where the case has one.

inline std::string MachineFixtureRoot(const std::string& name) {
    return std::string(ORVANE_FIXTURES) + "/machine/" + name;
}

inline void ApplyFixtureSections(const std::string& name, RawSnapshot& raw) {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(MachineFixtureRoot(name) + "/sections", ec)) {
        raw.sections[entry.path().filename().string()] = ReadFileText(entry.path().string());
    }
}

inline RawSnapshot FixtureSnapshot(const std::string& name,
                                   const ProcessFields& fields = {true, true, true}) {
    RawSnapshot raw;
    std::string error;
    LocalMachineSource(MachineFixtureRoot(name)).Fetch(fields, raw, error);
    ApplyFixtureSections(name, raw);
    return raw;
}

inline RawSnapshot FixtureSystemInfo(const std::string& name) {
    RawSnapshot raw;
    std::string error;
    LocalMachineSource(MachineFixtureRoot(name)).FetchSystemInfo(raw, error);
    ApplyFixtureSections(name, raw);
    raw.sections.erase(section::kStatvfs);
    return raw;
}

// The names of a list of items, in order, for comparing lists.
template <typename T, typename Name>
std::vector<std::string> NamesOf(const std::vector<T>& items, Name name) {
    std::vector<std::string> names;
    for (const T& item : items) {
        names.push_back(name(item));
    }
    return names;
}
