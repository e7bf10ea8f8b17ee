/*
 * Browses DNS-SD through Avahi's threaded poll. Start arms a zero-second timeout so the first
 * Connect runs on the poll thread, and all client work stays on that thread until Stop halts it. A
 * running client starts BrowseDomains, which adds the local domain and watches for announced ones;
 * each domain gets one service browser per type, and each new instance gets a resolver. Resolvers
 * raise the domain's pending count and lower it when they finish, so CheckSettled can send
 * OnDomainSettled once. When the client reconnects or fails, DropAll frees every browser and
 * resolver and the daemon is reported down.
 */
#include "platform/dnssd/AvahiBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <net/if.h>

#include <map>

// Everything below runs on the threaded poll's thread (or, in Start and Stop, while that thread
// is not running), so the loop's own state needs no lock of its own.

namespace {

// When the bus cannot be reached at all the client cannot wait for the daemon by itself.
constexpr int kRetrySeconds = 5;

// For an IPv6 address starting with "fe80:", the interface name is appended, as in "fe80::1%eth0".
// The suffix is left out when the index has no name.
std::string AddressText(const AvahiAddress& address, AvahiIfIndex interfaceIndex) {
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, &address);
    std::string result = text;
    // A link-local IPv6 address is usable only with the interface it was seen on.
    if (address.proto == AVAHI_PROTO_INET6 && result.rfind("fe80:", 0) == 0) {
        char name[IF_NAMESIZE] = {};
        if (if_indextoname(static_cast<unsigned>(interfaceIndex), name) != nullptr)
            result += std::string("%") + name;
    }
    return result;
}

// Items that do not split into a key and a value are skipped, and a key without a value gets an
// empty string. Both strings are copied before they are freed.
std::vector<std::pair<std::string, std::string>> TxtItems(AvahiStringList* list) {
    std::vector<std::pair<std::string, std::string>> items;
    for (AvahiStringList* item = list; item != nullptr; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        if (avahi_string_list_get_pair(item, &key, &value, nullptr) != 0) continue;
        items.emplace_back(key, value != nullptr ? value : "");
        avahi_free(key);
        avahi_free(value);
    }
    return items;
}

}  // namespace

struct CAvahiBrowser::Loop {
    struct BrowserContext {
        Loop* loop;
        std::string domain;
        // True once the browser sent ALL_FOR_NOW or FAILURE, or from the start when it could not
        // be made, so a missing browser does not hold its domain unsettled.
        bool answered = false;
        AvahiServiceBrowser* browser = nullptr;
    };
    struct Domain {
        std::vector<std::unique_ptr<BrowserContext>> browsers;
        int pending = 0;  // resolvers still running
        // Set once so that each domain entry is settled only once. A domain that is removed and
        // announced again gets a new entry.
        bool settled = false;
    };

    IDnsSdEvents& events;
    std::vector<std::string> types;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiTimeout* retry = nullptr;
    AvahiDomainBrowser* domainBrowser = nullptr;
    std::string localDomain;
    std::map<std::string, Domain> domains;
    // Each running resolver and the instance it resolves. OnResolved ignores any resolver that is
    // no longer listed.
    std::map<AvahiServiceResolver*, DnsSdServiceKey> resolvers;
    int daemonState = -1;  // -1 not reported yet, 0 not running, 1 running
    bool threadAnnounced = false;

    Loop(IDnsSdEvents& e, std::vector<std::string> t) : events(e), types(std::move(t)) {}

    // OnDaemon is sent only when the state changes. The first report always goes out, because the
    // state starts at -1.
    void ReportDaemon(bool running, const std::string& why) {
        if (daemonState == (running ? 1 : 0)) return;
        daemonState = running ? 1 : 0;
        events.OnDaemon(running, why);
    }

    // A single timeout is reused: it is created on the first call and moved to a new time on later
    // ones.
    void Schedule(int seconds) {
        struct timeval when;
        avahi_elapse_time(&when, seconds * 1000, 0);
        const AvahiPoll* api = avahi_threaded_poll_get(poll);
        if (retry == nullptr) {
            retry = api->timeout_new(api, &when, &Loop::OnRetry, this);
        } else {
            api->timeout_update(retry, &when);
        }
    }

    static void OnRetry(AvahiTimeout*, void* self) {
        Loop* loop = static_cast<Loop*>(self);
        const AvahiPoll* api = avahi_threaded_poll_get(loop->poll);
        // A null time disarms the timeout, so it fires again only after a later Schedule.
        api->timeout_update(loop->retry, nullptr);
        loop->Connect();
    }

    void Connect() {
        if (!threadAnnounced) {
            threadAnnounced = true;
            events.OnBrowserThread();
        }
        // Browsers belong to the client that made them, so they are dropped before the old client
        // is freed and a new one is made.
        DropAll();
        if (client != nullptr) {
            avahi_client_free(client);
            client = nullptr;
        }
        int error = 0;
        // With AVAHI_CLIENT_NO_FAIL, a missing daemon gives a client in the connecting state. A
        // null client means Avahi could not be reached at all, and Connect is retried every
        // kRetrySeconds.
        AvahiClient* made = avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
                                             &Loop::OnClient, this, &error);
        if (made == nullptr) {
            client = nullptr;  // a failing avahi_client_new frees what its callback was given
            ReportDaemon(false, avahi_strerror(error));
            Schedule(kRetrySeconds);
            return;
        }
        client = made;
    }

    static void OnClient(AvahiClient* c, AvahiClientState state, void* self) {
        Loop* loop = static_cast<Loop*>(self);
        loop->client = c;  // the first call comes before avahi_client_new returns
        switch (state) {
            // Each of these states means the daemon is reachable. BrowseDomains returns at once
            // when browsing is already under way.
            case AVAHI_CLIENT_S_RUNNING:
            case AVAHI_CLIENT_S_REGISTERING:
            case AVAHI_CLIENT_S_COLLISION:
                loop->BrowseDomains();
                break;
            // The client waits for the daemon by itself here, so only the browsers are dropped and
            // no retry is scheduled.
            case AVAHI_CLIENT_CONNECTING:
                loop->DropAll();
                loop->ReportDaemon(false, avahi_strerror(AVAHI_ERR_NO_DAEMON));
                break;
            case AVAHI_CLIENT_FAILURE:
                loop->DropAll();
                loop->ReportDaemon(false, avahi_strerror(avahi_client_errno(c)));
                // The client cannot be freed inside its own callback: a new one is made shortly.
                loop->Schedule(1);
                break;
        }
    }

    void BrowseDomains() {
        // domainBrowser marks browsing as started. DropAll sets it back to null, so the next
        // running state browses again.
        if (domainBrowser != nullptr) return;
        ReportDaemon(true, "");
        const char* name = avahi_client_get_domain_name(client);
        localDomain = name != nullptr ? name : "local";
        AddDomain(localDomain);
        domainBrowser = avahi_domain_browser_new(
            client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, nullptr, AVAHI_DOMAIN_BROWSER_BROWSE,
            static_cast<AvahiLookupFlags>(0), &Loop::OnDomain, this);
    }

    static void OnDomain(AvahiDomainBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                         const char* domain, AvahiLookupResultFlags, void* self) {
        Loop* loop = static_cast<Loop*>(self);
        if (domain == nullptr) return;
        if (event == AVAHI_BROWSER_NEW) loop->AddDomain(domain);
        // The client's own domain is added whatever the network announces, so a REMOVE never drops
        // it.
        if (event == AVAHI_BROWSER_REMOVE && domain != loop->localDomain)
            loop->RemoveDomain(domain);
    }

    void AddDomain(const std::string& name) {
        // A repeated NEW for a known domain is ignored.
        if (domains.count(name) != 0) return;
        Domain& domain = domains[name];
        events.OnDomainAdded(name);
        for (const std::string& type : types) {
            // The context is handed to Avahi as callback data and owned by the domain entry.
            // FreeDomain frees the browser before the entry is erased, so no callback sees a dead
            // context.
            auto context = std::make_unique<BrowserContext>(BrowserContext{this, name});
            context->browser = avahi_service_browser_new(
                client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), name.c_str(),
                static_cast<AvahiLookupFlags>(0), &Loop::OnService, context.get());
            context->answered = context->browser == nullptr;
            domain.browsers.push_back(std::move(context));
        }
        // A domain whose browsers all failed to start, or one with no types, settles at once.
        CheckSettled(name);
    }

    // The caller erases the entry afterwards, so its pending count is not adjusted for the
    // resolvers freed here.
    void FreeDomain(const std::string& name, Domain& domain) {
        for (auto& context : domain.browsers)
            if (context->browser != nullptr) avahi_service_browser_free(context->browser);
        for (auto it = resolvers.begin(); it != resolvers.end();) {
            if (it->second.domain == name) {
                avahi_service_resolver_free(it->first);
                it = resolvers.erase(it);
            } else {
                ++it;
            }
        }
    }

    void RemoveDomain(const std::string& name) {
        auto found = domains.find(name);
        if (found == domains.end()) return;
        FreeDomain(name, found->second);
        domains.erase(found);
        events.OnDomainRemoved(name);
    }

    // Frees every browser and resolver; the caller reports the daemon's state.
    void DropAll() {
        // No OnDomainRemoved is sent for each domain. A false OnDaemon covers all of them.
        for (auto& [name, domain] : domains) FreeDomain(name, domain);
        domains.clear();
        if (domainBrowser != nullptr) avahi_domain_browser_free(domainBrowser);
        domainBrowser = nullptr;
    }

    void CheckSettled(const std::string& name) {
        auto found = domains.find(name);
        // A domain settles only once, and only when no resolver is pending and every browser has
        // answered.
        if (found == domains.end() || found->second.settled || found->second.pending > 0) return;
        for (const auto& context : found->second.browsers)
            if (!context->answered) return;
        found->second.settled = true;
        events.OnDomainSettled(name);
    }

    static void OnService(AvahiServiceBrowser*, AvahiIfIndex interfaceIndex, AvahiProtocol protocol,
                          AvahiBrowserEvent event, const char* name, const char* type,
                          const char* domain, AvahiLookupResultFlags, void* data) {
        BrowserContext* context = static_cast<BrowserContext*>(data);
        Loop* loop = context->loop;
        switch (event) {
            case AVAHI_BROWSER_NEW:
            case AVAHI_BROWSER_REMOVE: {
                // The key takes the browser's domain rather than the one Avahi reported, so
                // FreeDomain and the pending count find the entry that made the browser.
                DnsSdServiceKey key{interfaceIndex, protocol, name, type, context->domain};
                if (event == AVAHI_BROWSER_REMOVE) {
                    // A removal cancels any resolver still working on the instance and lowers the
                    // pending count, so the domain can still settle. OnServiceRemoved is sent even
                    // for an instance that never resolved.
                    loop->ForgetResolver(key);
                    loop->events.OnServiceRemoved(key);
                    break;
                }
                AvahiServiceResolver* resolver = avahi_service_resolver_new(
                    loop->client, interfaceIndex, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                    static_cast<AvahiLookupFlags>(0), &Loop::OnResolved, loop);
                // When no resolver can be made, the instance is neither counted nor reported.
                if (resolver != nullptr) {
                    loop->resolvers[resolver] = key;
                    loop->domains[context->domain].pending++;
                }
                break;
            }
            case AVAHI_BROWSER_ALL_FOR_NOW:
            case AVAHI_BROWSER_FAILURE:
                // A failed browser counts as answered, so one failing type cannot keep its domain
                // from settling.
                context->answered = true;
                loop->CheckSettled(context->domain);
                break;
            case AVAHI_BROWSER_CACHE_EXHAUSTED:
                break;
        }
    }

    // Only the first resolver found for the key is freed. The return right after the erase keeps
    // the loop away from the invalid iterator.
    void ForgetResolver(const DnsSdServiceKey& key) {
        for (auto it = resolvers.begin(); it != resolvers.end(); ++it) {
            if (it->second != key) continue;
            avahi_service_resolver_free(it->first);
            resolvers.erase(it);
            Resolved(key.domain);
            return;
        }
    }

    // This does nothing for a domain already dropped; otherwise it lowers the count and checks
    // whether the domain has settled.
    void Resolved(const std::string& name) {
        auto found = domains.find(name);
        if (found == domains.end()) return;
        found->second.pending--;
        CheckSettled(name);
    }

    static void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex interfaceIndex,
                           AvahiProtocol, AvahiResolverEvent event, const char*, const char*,
                           const char*, const char* hostName, const AvahiAddress* address,
                           uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags,
                           void* self) {
        Loop* loop = static_cast<Loop*>(self);
        auto found = loop->resolvers.find(resolver);
        // An unlisted resolver was already freed along with its domain or instance, so nothing is
        // done.
        if (found == loop->resolvers.end()) return;
        DnsSdServiceKey key = found->second;
        loop->resolvers.erase(found);
        // A failed resolve, or one without a host or address, sends no event but still counts as
        // finished.
        if (event == AVAHI_RESOLVER_FOUND && hostName != nullptr && address != nullptr) {
            DnsSdService service{key, hostName, AddressText(*address, interfaceIndex), port,
                                 TxtItems(txt)};
            loop->events.OnServiceResolved(service);
        }
        avahi_service_resolver_free(resolver);
        loop->Resolved(key.domain);
    }
};

CAvahiBrowser::CAvahiBrowser(IDnsSdEvents& events, std::vector<std::string> serviceTypes)
    : m_events(events), m_serviceTypes(std::move(serviceTypes)) {}

CAvahiBrowser::~CAvahiBrowser() {
    Stop();
}

// Scheduling before the thread starts puts the first Connect on the poll thread. If the thread
// cannot start, the poll is freed, and the unique_ptr drops the Loop.
bool CAvahiBrowser::Start(std::string& error) {
    if (m_loop) return true;
    auto loop = std::make_unique<Loop>(m_events, m_serviceTypes);
    loop->poll = avahi_threaded_poll_new();
    if (loop->poll == nullptr) {
        error = "cannot make the event loop of the network browser";
        return false;
    }
    loop->Schedule(0);
    if (avahi_threaded_poll_start(loop->poll) != 0) {
        avahi_threaded_poll_free(loop->poll);
        error = "cannot start the thread of the network browser";
        return false;
    }
    m_loop = std::move(loop);
    return true;
}

// Halting the poll thread first means no callback runs while this thread frees things. Browsers
// are freed before their client, and the client before the poll that it uses.
void CAvahiBrowser::Stop() {
    if (!m_loop) return;
    avahi_threaded_poll_stop(m_loop->poll);
    m_loop->DropAll();
    if (m_loop->client != nullptr) avahi_client_free(m_loop->client);
    avahi_threaded_poll_free(m_loop->poll);
    m_loop.reset();
}
