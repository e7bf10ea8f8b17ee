#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/MachineConnector.h"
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

// Every host connects to a BreakableSource of the local machine until the connector is reset
// (SetMachineConnector(nullptr)); setting the returned flag breaks them all.
inline std::shared_ptr<std::atomic<bool>> ConnectThroughBreakableSources() {
    auto broken = std::make_shared<std::atomic<bool>>(false);
    SetMachineConnector([broken](const ConnectRequest&, std::shared_ptr<SshCancelToken>) {
        ConnectResult result;
        result.outcome = ConnectResult::Connected;
        result.source = std::make_shared<BreakableSource>(broken);
        return result;
    });
    return broken;
}
