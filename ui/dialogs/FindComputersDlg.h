#pragma once

#include <QString>
#include <QTimer>
#include <functional>

#include "nettools/ComputerList.h"
#include "ui/framework/MessageSink.h"
#include "ui/framework/MyDialog.h"

class CMyListCtrl;
class CNetworkScanner;
class QLabel;

// The Find Computers window (190): the computers the network browser has found in every browse
// domain, rebuilt once a second while the scanner runs, and Add To Host List for one of them.
// Opening starts the scanner; closing stops it unless ScanNetworkHosts keeps it running in the
// background. Modeless; user-interface thread only.
class CFindComputersDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kList = 1399,
        kFrame = 1401,
        kDomainsLabel = 1474,
        kDomainsCount = 1475,
        kComputersLabel = 1476,
        kComputersCount = 1477,
        kClose = 1,
    };
    enum Column : int { kComputerColumn, kDomainColumn, kSystemColumn, kDescriptionColumn };
    enum MenuCommand : int { ID_ADD_TO_HOST_LIST = 32804 };

    // Opens the Add Host dialog over `parent` with `hostName` filled in; true when the host
    // joined the session.
    using AddHost = std::function<bool(const QString& hostName, QWidget* parent)>;

    CFindComputersDlg(CNetworkScanner& scanner, AddHost addHost, QWidget* parent = nullptr);
    ~CFindComputersDlg() override;

    static constexpr int kDesignWidth = 711;
    static constexpr int kDesignHeight = 374;
    static constexpr const char* kPlacementKey =
        "Software\\Quenbury\\Orvane\\Settings\\Find Computers";
    // A placeholder row's key is its row index plus this.
    static constexpr int kPlaceholderKey = 0xFFFF;

    CMyListCtrl* List() const { return m_pList; }
    int DomainCount() const;
    int ComputerCount() const;
    // Rebuilds the list now (the timer does it every second).
    void Refresh();
    // Add To Host List for the selected row (double click and menu 191).
    void AddToHostList();
    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    void done(int result) override;

private:
    void ShowMenu(const QPoint& globalPos);

    CNetworkScanner& m_scanner;
    AddHost m_addHost;
    MessageSink m_sink;
    CMyListCtrl* m_pList = nullptr;
    QLabel* m_pDomains = nullptr;
    QLabel* m_pComputers = nullptr;
    QTimer m_timer;
    // The computer of each computer row, by row key, as of the last rebuild.
    std::vector<ServerEntry> m_rowEntries;
};
