/*
 * Keeps, per browse domain, the computer list built from the DNS-SD events of the Avahi browser
 * thread, and hands readers copies. Each CDomainScan stores the raw services by key and rebuilds
 * its whole entry list through MergeServices when one is set or dropped. CNetworkScanner takes
 * each callback under its own lock, finds the domain and forwards, so the scanner lock always
 * comes before a domain lock. Start and Stop create and destroy the browser under a separate
 * control lock, and the running flag and state are atomics readers poll without locking.
 */
#include "nettools/NetworkScanner.h"

#include <algorithm>

#include "config/ThreadPriority.h"

// True until a service arrives or the browser settles the domain.
bool CDomainScan::Searching() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_bAnswered;
}

std::vector<ServerEntry> CDomainScan::Computers() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_computers;
}

// A service under a known key replaces the earlier version; every event rebuilds all entries from
// the whole map.
void CDomainScan::SetService(const DnsSdService& service) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_services[service.key] = service;
    m_bAnswered = true;
    Rebuild();
}

void CDomainScan::DropService(const DnsSdServiceKey& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A key never stored changes nothing and skips the rebuild.
    if (m_services.erase(key) != 0) Rebuild();
}

void CDomainScan::Settle() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bAnswered = true;
}

// Services are copied out in key order, so DnsSdServiceKey order decides which service's names, os
// and model MergeServices takes first.
void CDomainScan::Rebuild() {
    std::vector<DnsSdService> services;
    services.reserve(m_services.size());
    for (const auto& [key, service] : m_services) services.push_back(service);
    m_computers = MergeServices(m_strName, services);
}

CNetworkScanner::CNetworkScanner() = default;

// Stopping here ends the browser thread before the members its callbacks use are destroyed.
CNetworkScanner::~CNetworkScanner() {
    Stop();
}

bool CNetworkScanner::Start() {
    std::lock_guard<std::mutex> control(m_control);
    // Already running counts as success and leaves the state alone.
    if (m_browser) return true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strProblem.clear();
    }
    // Set before the browser starts, so an OnDaemon answer arriving meanwhile is not overwritten
    // afterwards.
    m_nState = SCAN_CONNECTING;
    auto browser = std::make_unique<CAvahiBrowser>(*this, ComputerServiceTypes());
    std::string error;
    if (!browser->Start(error)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strProblem = error;
        m_nState = SCAN_STOPPED;
        return false;
    }
    // Kept only after a successful start, so a failed one leaves the scanner stopped and Start can
    // be tried again.
    m_browser = std::move(browser);
    m_bRunning = 1;
    return true;
}

void CNetworkScanner::Stop() {
    std::lock_guard<std::mutex> control(m_control);
    if (!m_browser) return;
    // Joined without the scanner lock: the browser thread may be waiting for it.
    m_browser->Stop();
    m_browser.reset();
    // Cleared after the thread has ended, so no callback can add a domain back.
    std::lock_guard<std::mutex> guard(m_lock);
    m_domains.clear();
    m_strProblem.clear();
    m_nState = SCAN_STOPPED;
    m_bRunning = 0;
}

std::string CNetworkScanner::Problem() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strProblem;
}

std::vector<CNetworkScanner::DomainView> CNetworkScanner::Domains() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<DomainView> views;
    views.reserve(m_domains.size());
    // Each domain lock is taken inside the scanner lock, the required order; the views are copies,
    // valid after both are released.
    for (const auto& domain : m_domains) {
        std::lock_guard<std::mutex> domainGuard(domain->m_lock);
        views.push_back({domain->m_strName, !domain->m_bAnswered, domain->m_computers});
    }
    return views;
}

// Exact, case-sensitive match on the domain name.
CDomainScan* CNetworkScanner::FindDomain(const std::string& name) {
    for (const auto& domain : m_domains)
        if (domain->m_strName == name) return domain.get();
    return nullptr;
}

void CNetworkScanner::OnBrowserThread() {
    ApplyThreadPriority();
}

// Losing the daemon drops every domain, so Domains() is empty in SCAN_NO_DAEMON; its return only
// changes the state, and domains come back through later events.
void CNetworkScanner::OnDaemon(bool running, const std::string& why) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (running) {
        m_strProblem.clear();
        m_nState = SCAN_BROWSING;
        return;
    }
    m_domains.clear();
    m_strProblem = why;
    m_nState = SCAN_NO_DAEMON;
}

void CNetworkScanner::OnDomainAdded(const std::string& domain) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A domain announced twice is kept once, with its services.
    if (FindDomain(domain) == nullptr) m_domains.push_back(std::make_unique<CDomainScan>(domain));
}

void CNetworkScanner::OnDomainRemoved(const std::string& domain) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Deleted under the scanner lock, which Domains() also holds, so no reader is still using the
    // scan.
    std::erase_if(m_domains, [&](const auto& scan) { return scan->m_strName == domain; });
}

void CNetworkScanner::OnDomainSettled(const std::string& domain) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CDomainScan* scan = FindDomain(domain)) scan->Settle();
}

// Events for a domain not in the list are dropped.
void CNetworkScanner::OnServiceResolved(const DnsSdService& service) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CDomainScan* scan = FindDomain(service.key.domain)) scan->SetService(service);
}

void CNetworkScanner::OnServiceRemoved(const DnsSdServiceKey& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (CDomainScan* scan = FindDomain(key.domain)) scan->DropService(key);
}

// Constructed on first use, thread-safely, and shared by every caller.
CNetworkScanner& NetworkScanner() {
    static CNetworkScanner scanner;
    return scanner;
}

const char* NoDaemonText() {
    return "The network browser (Avahi) is not running; no computers can be found.";
}
