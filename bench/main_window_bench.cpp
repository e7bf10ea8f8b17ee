// One full refresh of the main window with 500 connected hosts, on the user-interface thread,
// without and with the history charts of the selected host, and the memory of the program with
// them. The hosts read recorded snapshots of a four-processor machine (tests/fixtures/machine)
// through the collector, as real hosts would over SSH.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "config/Settings.h"
#include "engine/MachineConnector.h"
#include "platform/machine/LocalMachineSource.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ui/app/UiResources.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/OrvaneDlg.h"

namespace {

constexpr int kHosts = 500;

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitUiResources();
    CSettings& settings = AppSettings();
    settings.m_nQueryInterval = 1;
    settings.m_bIgnoreMinorErrors = 1;
    const std::string fixture =
        std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/machine/quad_nvme_sata";
    SetMachineConnector([fixture](const ConnectRequest&, std::shared_ptr<SshCancelToken>) {
        ConnectResult result;
        result.outcome = ConnectResult::Connected;
        result.source = std::make_shared<LocalMachineSource>(fixture);
        return result;
    });

    long before = ResidentKilobytes();
    static CSession snapshot;
    static CSession session(&snapshot);
    for (int i = 0; i < kHosts; ++i) {
        // One address for all: its name is in /etc/hosts, so no lookup waits on a network.
        session.AddHost("127.0.0.1", "", "", false, false);
    }
    COrvaneDlg window(session, snapshot, nullptr);
    window.show();
    for (int i = 0; i < kHosts; ++i) session.GetHost(i)->ConnectHost();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int valid = 0;
    while (valid < kHosts && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        valid = 0;
        for (int i = 0; i < kHosts; ++i) valid += session.GetHost(i)->m_bDataValid ? 1 : 0;
    }
    window.HostList()->SelectRow(0);
    window.ApplySelection();

    auto measure = [&window](const char* what) {
        const int rounds = 50;
        double total = 0, worst = 0;
        for (int r = 0; r < rounds; ++r) {
            QApplication::processEvents();
            auto start = std::chrono::steady_clock::now();
            window.RefreshNow();
            window.repaint();  // drawing the new texts is part of the refresh's cost
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            total += ms;
            worst = std::max(worst, ms);
        }
        std::printf(
            "%d hosts, %s: full refresh and repaint %.2f ms on average, %.2f ms at worst "
            "(goal: under 15 ms)\n",
            kHosts, what, total / rounds, worst);
    };
    std::printf("%d of %d hosts with data\n", valid, kHosts);
    measure("history hidden");
    window.SetHistoryShown(true);
    measure("history shown");
    std::printf(
        "resident memory: %ld kB in all, %ld kB for the hosts and the window (%.0f kB a host)\n",
        ResidentKilobytes(), ResidentKilobytes() - before,
        double(ResidentKilobytes() - before) / kHosts);
    session.SetUi(nullptr);
    session.Close();
    CPDH::WaitForAllThreads(std::chrono::seconds(30));
    return 0;
}
