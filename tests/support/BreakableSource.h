#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/machine/LocalMachineSource.h"

// The local machine, failing its reads while `broken` is set: a collector that loses its
// machine and reconnects.
class BreakableSource : public IMachineSource {
public:
    explicit BreakableSource(std::shared_ptr<std::atomic<bool>> broken)
        : m_broken(std::move(broken)) {}
    bool Fetch(const ProcessFields& fields, RawSnapshot& out, std::string& error) override {
        if (*m_broken) {
            error = "the machine went away";
            return false;
        }
        return m_local.Fetch(fields, out, error);
    }
    bool FetchSystemInfo(RawSnapshot& out, std::string& error) override {
        return m_local.FetchSystemInfo(out, error);
    }
    void Cancel() override { m_local.Cancel(); }

private:
    std::shared_ptr<std::atomic<bool>> m_broken;
    LocalMachineSource m_local;
};
