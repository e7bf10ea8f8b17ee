#pragma once

#include <string>

#include "platform/machine/MachineSnapshot.h"

// One connected machine that answers collects: the local machine read directly, or a host
// over SSH. Chosen when a host connects; the collector does not know which one it talks to.
// Fetch and FetchSystemInfo are called from one thread at a time (the collector's); Cancel may
// be called from any thread and makes a blocked call return soon with an error.
class IMachineSource {
public:
    virtual ~IMachineSource() = default;

    // One consistent snapshot of the machine in one round trip, with the per-process files
    // that fields asks for. False with a reason when the machine could not be read.
    virtual bool Fetch(const ProcessFields& fields, RawSnapshot& out, std::string& error) = 0;
    // The system information sections (os-release, kernel, BIOS date, install time, clock
    // ticks, page size).
    virtual bool FetchSystemInfo(RawSnapshot& out, std::string& error) = 0;
    virtual void Cancel() = 0;
};
