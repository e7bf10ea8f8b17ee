#pragma once

#include <QString>
#include <memory>

#include "nettools/TraceRoute.h"
#include "ui/framework/MyDialog.h"

class CElidedLabel;
class CHost;
class CMyListCtrl;

// The Trace Route window (189): the hops to one host, listed live as the trace measures and
// names them. Refresh starts over at once; closing returns at once while the old trace and
// its lookups end in the background. The trace's threads only queue events to the window,
// tagged with the trace they belong to, so events of a disposed trace are dropped. Run it
// modally with exec(). User-interface thread only.
class CTraceRouteDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kFrame = 1397,
        kList = 1398,
        kRefresh = 1402,
        kClose = 1,
    };
    enum Column : int {
        kHopColumn,
        kNameColumn,
        kAddressColumn,
        kMinColumn,
        kAvgColumn,
        kMaxColumn,
    };

    // `target`: the host as entered (a name, an IPv4 or an IPv6 address), shown in the caption.
    explicit CTraceRouteDlg(const QString& target, QWidget* parent = nullptr);
    ~CTraceRouteDlg() override;

    static constexpr int kDesignWidth = 599;
    static constexpr int kDesignHeight = 387;
    static constexpr const char* kPlacementKey =
        "Software\\Quenbury\\Orvane\\Settings\\Trace Route";

    CMyListCtrl* List() const { return m_pList; }
    // Why every request fails, when the cause lies with this machine; empty otherwise.
    QString ProblemText() const;
    void done(int result) override;

signals:
    // The current trace's thread has ended (its name lookups may still run).
    void traceEnded();

private:
    void StartTrace();
    void StopTrace();
    void OnRefresh();
    void OnTraceEvent(unsigned generation, int event, unsigned ttl);
    void RebuildList();

    QString m_strTarget;
    std::unique_ptr<CTraceRoute> m_pTrace;
    unsigned m_nGeneration = 0;
    CMyListCtrl* m_pList = nullptr;
    CElidedLabel* m_pProblem = nullptr;
};

// The host list's "Trace Route...": the window, modal, for the host's address (its name while
// it has none). Nothing without a host.
void ShowTraceRoute(const CHost* host, QWidget* parent);
