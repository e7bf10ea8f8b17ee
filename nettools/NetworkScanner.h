#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nettools/ComputerList.h"
#include "platform/dnssd/AvahiBrowser.h"

// One browse domain and the computers announced in it. Its lock (the domain lock) guards the
// computer list and the settled flag; the services behind the list are touched only by the
// browser's thread. It is being searched until its first answer: a computer found, or every
// browser done without one. A domain is deleted only under the scanner lock, by the browser's
// thread or by Stop() after that thread has ended.
class CDomainScan {
public:
    explicit CDomainScan(std::string name) : m_strName(std::move(name)) {}

    const std::string m_strName;

    bool Searching() const;
    std::vector<ServerEntry> Computers() const;

private:
    friend class CNetworkScanner;
    void SetService(const DnsSdService& service);
    void DropService(const DnsSdServiceKey& key);
    void Settle();
    void Rebuild();  // with m_lock held

    mutable std::mutex m_lock;
    bool m_bAnswered = false;
    std::vector<ServerEntry> m_computers;
    std::map<DnsSdServiceKey, DnsSdService> m_services;
};

enum ScanState {
    SCAN_STOPPED,     // not started, or stopped
    SCAN_CONNECTING,  // started; the daemon has not answered yet
    SCAN_NO_DAEMON,   // the daemon is not running (the scanner keeps waiting for it)
    SCAN_BROWSING,    // the daemon answers; domains and computers come and go with the network
};

// The network browser: the browse domains of the network and the computers of each, kept up to
// date by one browser thread (Avahi's event loop) while the scanner runs.
// Start, Stop and the readers are called from any thread; Start and Stop serialise on their own
// lock. Lock order: the scanner lock, then a domain lock; no lock is held while the browser
// thread is started or joined.
class CNetworkScanner : public IDnsSdEvents {
public:
    CNetworkScanner();
    ~CNetworkScanner() override;

    // Starts browsing when the scanner is stopped; otherwise nothing. False (with Problem())
    // only when the browser thread cannot be made.
    bool Start();
    // Ends the browser thread and empties the domain list; nothing when stopped.
    void Stop();
    bool IsRunning() const { return m_bRunning.load() != 0; }

    ScanState State() const { return static_cast<ScanState>(m_nState.load()); }
    // Why the daemon cannot be reached (or the thread made); empty when nothing is wrong.
    std::string Problem() const;

    // One domain as the window shows it, read under the locks in their order.
    struct DomainView {
        std::string strName;
        bool bSearching = false;
        std::vector<ServerEntry> computers;
    };
    std::vector<DomainView> Domains() const;

private:
    void OnBrowserThread() override;
    void OnDaemon(bool running, const std::string& why) override;
    void OnDomainAdded(const std::string& domain) override;
    void OnDomainRemoved(const std::string& domain) override;
    void OnDomainSettled(const std::string& domain) override;
    void OnServiceResolved(const DnsSdService& service) override;
    void OnServiceRemoved(const DnsSdServiceKey& key) override;
    CDomainScan* FindDomain(const std::string& name);  // with m_lock held

    mutable std::mutex m_lock;  // the scanner lock: the domain list and the problem text
    std::vector<std::unique_ptr<CDomainScan>> m_domains;
    std::string m_strProblem;
    std::atomic<int32_t> m_bRunning{0};
    std::atomic<int32_t> m_nState{SCAN_STOPPED};

    std::mutex m_control;  // Start and Stop
    std::unique_ptr<CAvahiBrowser> m_browser;
};

// The process-wide scanner of the program (the window and the Settings switch share it).
CNetworkScanner& NetworkScanner();

// The text shown when the daemon cannot be reached.
const char* NoDaemonText();
