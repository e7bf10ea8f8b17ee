#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One announced service instance as the daemon names it; two events with equal keys speak of
// the same instance (the same instance seen over IPv4 and IPv6 has two keys).
struct DnsSdServiceKey {
    int interfaceIndex = 0;
    int protocol = 0;
    std::string name;    // instance name, "alpha" or "alpha [00:11:22:33:44:55]"
    std::string type;    // "_ssh._tcp"
    std::string domain;  // browse domain, "local"
    auto operator<=>(const DnsSdServiceKey&) const = default;
};

// What resolving an instance found.
struct DnsSdService {
    DnsSdServiceKey key;
    std::string hostName;  // announced host, "alpha.local"
    std::string address;   // its address in text form, IPv4 or IPv6
    uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txt;  // TXT key=value items
};

// What the browser reports. Every call comes on the browser's own thread, one at a time, and
// none comes after CAvahiBrowser::Stop() returned.
class IDnsSdEvents {
public:
    virtual ~IDnsSdEvents() = default;
    // First call on the browser's thread (to set its priority).
    virtual void OnBrowserThread() {}
    // The daemon became reachable (true) or is not (false; `why` says why). On false every
    // domain reported so far is gone, without an OnDomainRemoved for each.
    virtual void OnDaemon(bool running, const std::string& why) = 0;
    virtual void OnDomainAdded(const std::string& domain) = 0;
    virtual void OnDomainRemoved(const std::string& domain) = 0;
    // Every service browser of the domain has answered and every instance found so far is
    // resolved (or failed to): what the network holds has been seen once. Once per domain.
    virtual void OnDomainSettled(const std::string& domain) = 0;
    virtual void OnServiceResolved(const DnsSdService& service) = 0;
    virtual void OnServiceRemoved(const DnsSdServiceKey& key) = 0;
};

// DNS-SD browsing through the Avahi daemon on the system bus, in Avahi's threaded event loop:
// the browse domains (always the daemon's own, "local", plus those the network announces), and
// in each the instances of the given service types, each resolved once when it appears.
// Without a daemon, or when it goes away, the browser reports so and connects again when the
// daemon comes back (retrying every few seconds when the bus itself cannot be reached).
// Start and Stop are called by one thread; the events object outlives the browser.
class CAvahiBrowser {
public:
    CAvahiBrowser(IDnsSdEvents& events, std::vector<std::string> serviceTypes);
    ~CAvahiBrowser();  // stops
    CAvahiBrowser(const CAvahiBrowser&) = delete;
    CAvahiBrowser& operator=(const CAvahiBrowser&) = delete;

    // Starts the browser's thread. False (with `error`) when the thread cannot be made.
    bool Start(std::string& error);
    // Ends the thread and frees every browser and resolver; no event follows.
    void Stop();

    struct Loop;

private:
    IDnsSdEvents& m_events;
    std::vector<std::string> m_serviceTypes;
    std::unique_ptr<Loop> m_loop;
};
