/*
 * Sends one ICMP or ICMPv6 echo request with a chosen hop limit, traffic class, size and
 * don't-fragment setting. It then waits for the matching reply, a time-exceeded report from a hop,
 * or an unreachable report; the file also resolves and reverse-resolves addresses. Ping resolves
 * the target, opens a datagram socket or falls back to a raw one, sets options, builds and sends
 * the packet, then polls until the deadline. A datagram socket's reply is matched by sequence,
 * with router errors read from its error queue; a raw socket's packets go through ParseRaw, which
 * matches identifier and sequence in a reply or in the request an error quotes.
 */
#include "nettools/Ping.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/HostName.h"

const char* const kIcmpNotPermittedText =
    "ICMP is not permitted for this user: allow it with the sysctl net.ipv4.ping_group_range or "
    "give the program the cap_net_raw capability";

namespace {

// Type numbers of the four messages sent or expected; ICMP and ICMPv6 number them differently.
constexpr uint8_t kEchoRequest4 = 8, kEchoReply4 = 0, kUnreachable4 = 3, kTimeExceeded4 = 11;
constexpr uint8_t kEchoRequest6 = 128, kEchoReply6 = 129, kUnreachable6 = 1, kTimeExceeded6 = 3;

// A resolved address ready for sendto: addr holds a sockaddr_in or sockaddr_in6 as family says,
// length bytes long.
struct Target {
    sockaddr_storage addr{};
    socklen_t length = 0;
    int family = AF_INET;
};

// Another family, or a failing inet_ntop, gives an empty string because the buffer starts zeroed;
// no port is included.
std::string AddressText(const sockaddr* sa) {
    char text[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text,
                    sizeof text);
    } else if (sa->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text,
                    sizeof text);
    }
    return text;
}

std::string SystemText(int error) {
    return std::strerror(error);
}

bool ResolveTarget(const std::string& host, Target& target, std::string& error) {
    int port = 0;
    // Any ":port" is split off and ignored, since only the address is needed.
    std::string name = SplitHostPort(host, port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    // A name with an IPv4 address traces over IPv4, as the rows then show dotted addresses.
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    // Any family is accepted only when no IPv4 address is found; only the first result is used.
    if (rc != 0) {
        hints.ai_family = AF_UNSPEC;
        rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    }
    if (rc != 0 || found == nullptr) {
        error = LookupErrorText(rc, errno);
        return false;
    }
    std::memcpy(&target.addr, found->ai_addr, found->ai_addrlen);
    target.length = found->ai_addrlen;
    target.family = found->ai_family;
    ::freeaddrinfo(found);
    return true;
}

// The Internet checksum: big-endian 16-bit words are summed, an odd last byte counts as the high
// byte of a word, carries are folded back until the sum fits 16 bits, and the complement is
// returned.
uint16_t Checksum(const uint8_t* data, std::size_t length) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += (data[i] << 8) | data[i + 1];
    if (length % 2) sum += data[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Reads a 16-bit field in network byte order.
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// A datagram socket needs the group to be inside net.ipv4.ping_group_range; a raw one needs
// cap_net_raw. Either serves; only when both are refused is ICMP out of reach.
int OpenSocket(int family, bool& raw, PingError& error) {
    int protocol = family == AF_INET ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
    int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    raw = false;
    if (fd >= 0) return fd;
    int datagramError = errno;
    // Only a refusal of permission or protocol tries the raw kind; any other failure is reported
    // at once with its own error.
    if (datagramError == EACCES || datagramError == EPERM || datagramError == EPROTONOSUPPORT) {
        fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
        raw = true;
        if (fd >= 0) return fd;
        // Both kinds refused for permission gives the distinct not-permitted code and its advice
        // text.
        if (errno == EPERM || errno == EACCES) {
            error.code = PING_ERROR_NOT_PERMITTED;
            error.text = kIcmpNotPermittedText;
            return -1;
        }
        datagramError = errno;
    }
    error.code = PING_ERROR_SOCKET;
    error.text = "Cannot open an ICMP socket: " + SystemText(datagramError);
    return -1;
}

bool SetOptions(int fd, int family, bool raw, int ttl, uint8_t tos, bool dontFragment,
                PingError& error) {
    int on = 1, hops = ttl, tclass = tos;
    // Don't-fragment selects strict path-MTU discovery, so an oversized packet is refused rather
    // than split; otherwise fragmenting is allowed.
    int pmtu = dontFragment ? int{IP_PMTUDISC_DO} : int{IP_PMTUDISC_DONT};
    bool ok;
    // The chain stops at the first refused option, leaving errno for the text; raw sockets skip
    // RECVERR because router errors reach them as packets ParseRaw reads.
    if (family == AF_INET) {
        ok = ::setsockopt(fd, IPPROTO_IP, IP_TTL, &hops, sizeof hops) == 0 &&
             ::setsockopt(fd, IPPROTO_IP, IP_TOS, &tclass, sizeof tclass) == 0 &&
             ::setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu) == 0 &&
             (raw || ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0);
    } else {
        int pmtu6 = dontFragment ? int{IPV6_PMTUDISC_DO} : int{IPV6_PMTUDISC_DONT};
        ok = ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops) == 0 &&
             ::setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tclass, sizeof tclass) == 0 &&
             ::setsockopt(fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER, &pmtu6, sizeof pmtu6) == 0 &&
             (raw || ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0);
    }
    if (!ok) {
        error.code = PING_ERROR_SOCKET;
        error.text = "Cannot set the time-to-live of an ICMP socket: " + SystemText(errno);
    }
    return ok;
}

// What one received packet or error means for this request; None means it is not ours and the wait
// goes on.
enum class Outcome { None, Reply, Expired, Unreachable, BadData };

// A datagram socket reports a router's ICMP error on its error queue, naming the router.
Outcome ReadErrorQueue(int fd, std::string& from, int& systemError) {
    uint8_t data[512];
    alignas(cmsghdr) char control[512];
    sockaddr_storage peer{};
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_name = &peer;
    msg.msg_namelen = sizeof peer;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // POLLERR was reported, so the queue is read without waiting; nothing read gives None and the
    // wait continues.
    if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return Outcome::None;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
        bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
        if (!v4 && !v6) continue;
        const auto* ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
        // The first RECVERR message decides; its errno is appended to the unreachable text.
        systemError = static_cast<int>(ee->ee_errno);
        // An ICMP origin names the reporting router; time exceeded means a hop's limit ran out and
        // any other type counts as unreachable. Another origin has no router and is unreachable
        // with an empty sender.
        if (ee->ee_origin == SO_EE_ORIGIN_ICMP || ee->ee_origin == SO_EE_ORIGIN_ICMP6) {
            from = AddressText(SO_EE_OFFENDER(ee));
            bool expired = ee->ee_origin == SO_EE_ORIGIN_ICMP ? ee->ee_type == kTimeExceeded4
                                                              : ee->ee_type == kTimeExceeded6;
            return expired ? Outcome::Expired : Outcome::Unreachable;
        }
        return Outcome::Unreachable;
    }
    return Outcome::None;
}

// Data returned in an echo reply must be ours, byte for byte.
bool DataIsOurs(const uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (data[i] != 'E') return false;
    return true;
}

// A raw socket sees every ICMP packet of the host: keep the reply to our request and the
// errors that quote it; the IPv4 kind also hands over the IP header.
Outcome ParseRaw(int family, const uint8_t* buf, std::size_t n, uint16_t id, uint16_t seq) {
    // IPv4 raw reads begin with the IP header, IHL times four bytes long: IHL 5 skips 20; a header
    // longer than the read leaves zero bytes and fails the next check.
    if (family == AF_INET) {
        if (n < 20) return Outcome::None;
        std::size_t ihl = (buf[0] & 0x0f) * 4u;
        buf += ihl;
        n = n > ihl ? n - ihl : 0;
    }
    // Eight bytes are the ICMP header: type, code, checksum, identifier, sequence.
    if (n < 8) return Outcome::None;
    uint8_t type = buf[0];
    uint8_t reply = family == AF_INET ? kEchoReply4 : kEchoReply6;
    if (type == reply) {
        // Both identifier and sequence must match, so replies to other processes or earlier calls
        // are skipped.
        if (Read16(buf + 4) != id || Read16(buf + 6) != seq) return Outcome::None;
        return DataIsOurs(buf + 8, n - 8) ? Outcome::Reply : Outcome::BadData;
    }
    bool expired = family == AF_INET ? type == kTimeExceeded4 : type == kTimeExceeded6;
    bool unreachable = family == AF_INET ? type == kUnreachable4 : type == kUnreachable6;
    if (!expired && !unreachable) return Outcome::None;
    // An error quotes the offending packet: its IP header, 40 bytes for IPv6 or IHL times four for
    // IPv4, then at least the first eight bytes of our request.
    const uint8_t* inner = buf + 8;
    std::size_t left = n - 8;
    std::size_t header = 40;
    if (family == AF_INET) {
        if (left < 20) return Outcome::None;
        header = (inner[0] & 0x0f) * 4u;
    }
    if (left < header + 8) return Outcome::None;
    const uint8_t* quoted = inner + header;
    uint8_t request = family == AF_INET ? kEchoRequest4 : kEchoRequest6;
    // Only errors quoting this request count; others are skipped.
    if (quoted[0] != request || Read16(quoted + 4) != id || Read16(quoted + 6) != seq)
        return Outcome::None;
    return expired ? Outcome::Expired : Outcome::Unreachable;
}

// Shared by every Ping call; fetch_add gives each call its own value, wrapping past 65535 to 0.
std::atomic<uint16_t> g_sequence{1};

}  // namespace

// Uses Ping's own lookup, so the address shown is the one Ping targets; empty with error set on
// failure.
std::string ResolveHostAddress(const std::string& host, std::string& error) {
    Target target;
    if (!ResolveTarget(host, target, error)) return {};
    return AddressText(reinterpret_cast<const sockaddr*>(&target.addr));
}

// Text that parses as neither family, or an address without a name, gives empty: NI_NAMEREQD makes
// getnameinfo fail rather than return the numeric form.
std::string ReverseLookup(const std::string& address) {
    sockaddr_storage sa{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        length = sizeof *v6;
    } else {
        return {};
    }
    char name[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&sa), length, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return {};
    return name;
}

bool Ping(const std::string& target, PingResult& result, PingError& error, int ttl,
          uint32_t timeoutMs, std::size_t size, uint8_t tos, bool dontFragment) {
    // Both outputs are reset so nothing from an earlier call survives.
    result = {};
    error = {};
    Target to;
    std::string lookupError;
    if (!ResolveTarget(target, to, lookupError)) {
        error.code = PING_ERROR_HOST_NOT_FOUND;
        error.text = "Cannot resolve '" + target + "': " + lookupError;
        return false;
    }
    bool raw = false;
    int fd = OpenSocket(to.family, raw, error);
    if (fd < 0) return false;
    // Closes the socket on every return path after it opened.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!SetOptions(fd, to.family, raw, ttl, tos, dontFragment, error)) return false;

    // A datagram socket gets its identifier from the kernel, which routes the reply to it.
    uint16_t id = static_cast<uint16_t>(::getpid());
    // Taken once per call and also used to match the answer.
    uint16_t seq = g_sequence.fetch_add(1);
    // Eight header bytes plus size bytes of 'E', which DataIsOurs checks on return: size 56 makes
    // 64 bytes.
    std::vector<uint8_t> packet(8 + size, 'E');
    packet[0] = to.family == AF_INET ? kEchoRequest4 : kEchoRequest6;
    packet[1] = 0;
    packet[2] = packet[3] = 0;
    packet[4] = id >> 8;
    packet[5] = id & 0xff;
    packet[6] = seq >> 8;
    packet[7] = seq & 0xff;
    // The kernel sums ICMPv6 and datagram ICMP itself; a raw IPv4 packet is ours to sum.
    if (raw && to.family == AF_INET) {
        uint16_t sum = Checksum(packet.data(), packet.size());
        packet[2] = sum >> 8;
        packet[3] = sum & 0xff;
    }

    // Timed on the steady clock from just before sendto, so wall-clock changes don't affect the
    // round trip.
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to.addr),
                 to.length) < 0) {
        int e = errno;
        // A local route failure on send is reported as unreachable, not as a socket error.
        bool unreachable = e == EHOSTUNREACH || e == ENETUNREACH;
        error.code = unreachable ? PING_ERROR_UNREACHABLE : PING_ERROR_SOCKET;
        error.text = "Cannot send an echo request: " + SystemText(e);
        return false;
    }

    // Larger than the packet sent, so a raw read that adds an IP header, or an error quoting the
    // request, fits.
    std::vector<uint8_t> buffer(size + 28 + 512);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Recomputed each turn, so packets that match nothing never stretch the wait past the
        // deadline.
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        // An interrupted poll retries with the remaining time.
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) {
            error.code = PING_ERROR_SOCKET;
            error.text = "Cannot wait for the echo reply: " + SystemText(errno);
            return false;
        }
        if (rc == 0) break;
        Outcome outcome = Outcome::None;
        std::string from;
        int systemError = 0;
        // Only one of error queue or data is handled per turn; the error queue goes first.
        if (p.revents & POLLERR) {
            outcome = ReadErrorQueue(fd, from, systemError);
        } else if (p.revents & POLLIN) {
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof peer;
            ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&peer), &peerLength);
            // A failed read just waits again.
            if (n < 0) continue;
            from = AddressText(reinterpret_cast<sockaddr*>(&peer));
            // Datagram replies are matched on sequence and type alone: the kernel replaces the
            // identifier and delivers this socket's replies only.
            if (raw) {
                outcome = ParseRaw(to.family, buffer.data(), static_cast<std::size_t>(n), id, seq);
            } else if (n >= 8 && Read16(buffer.data() + 6) == seq &&
                       buffer[0] == (to.family == AF_INET ? kEchoReply4 : kEchoReply6)) {
                outcome = DataIsOurs(buffer.data() + 8, static_cast<std::size_t>(n) - 8)
                              ? Outcome::Reply
                              : Outcome::BadData;
            }
        }
        if (outcome == Outcome::None) continue;
        // Whole milliseconds, truncated: 3.9 ms counts as 3.
        uint32_t elapsed =
            static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        switch (outcome) {
            case Outcome::Reply:
            // A time-exceeded report also succeeds, naming the hop at this distance, with
            // ttlExpired set.
            case Outcome::Expired:
                result.address = from;
                result.roundTrip = elapsed;
                result.ttlExpired = outcome == Outcome::Expired;
                return true;
            case Outcome::BadData:
                error.code = PING_ERROR_UNEXPECTED;
                error.address = from;
                error.text = "The echo reply from " + from + " carried other data than was sent";
                return false;
            default:
                error.code = PING_ERROR_UNREACHABLE;
                error.address = from;
                error.text = from.empty() ? "Destination unreachable"
                                          : "Destination unreachable (reported by " + from + ")";
                if (systemError != 0) error.text += ": " + SystemText(systemError);
                return false;
        }
    }
    // The deadline passed without anything that matched this request.
    error.code = PING_ERROR_TIMED_OUT;
    error.text = "Request timed out.";
    return false;
}
