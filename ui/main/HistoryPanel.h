#pragma once

#include <QWidget>
#include <array>
#include <ctime>
#include <vector>

#include "engine/ValueHistory.h"

class CHost;
class CReportChart;
class IRuleLookup;
class QComboBox;
class QLabel;

// The main window's history: for one host, a small chart per value group (CPU load, memory
// used, page file, disk read and write, disk free space, network receive and send) with the
// host's rule thresholds and firings; for several hosts, one chosen value of each in one chart.
// The window hands it the hosts on every refresh; it keeps no pointer to them, only what it
// drew. User-interface thread only.
class CHistoryPanel : public QWidget {
    Q_OBJECT

public:
    explicit CHistoryPanel(QWidget* parent = nullptr);

    // One host's charts, each for the instance of its kind (processor, drive, adapter) chosen
    // in instances, up to until (wall clock).
    void ShowHost(const CHost& host, const IRuleLookup* rules, std::array<int, 3> instances,
                  time_t until);
    // One value of several hosts (the first eight by their mean; the others named).
    void ShowHosts(const std::vector<const CHost*>& hosts, ResourceValue value, time_t until);
    // Nothing to draw, and why.
    void ShowNothing(const QString& why);

    HistorySpan Span() const { return m_span; }
    void SetSpan(HistorySpan span);

    // The six charts of one host, in the order of HistoryCharts, and the chart of several.
    const std::vector<CReportChart*>& HostCharts() const { return m_charts; }
    CReportChart* HostsChart() const { return m_hostsChart; }
    QString Caption() const;

signals:
    // The user chose another span; the window refreshes the charts.
    void spanChanged();

private:
    void ShowCharts(bool hostCharts);

    HistorySpan m_span = HistorySpan::Minutes15;
    QComboBox* m_spanCombo = nullptr;
    QLabel* m_caption = nullptr;
    std::vector<CReportChart*> m_charts;
    CReportChart* m_hostsChart = nullptr;
};
