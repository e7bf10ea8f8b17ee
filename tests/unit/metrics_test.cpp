/*
 * Tests the metrics exporter: parsing listen addresses and checking them against the remote-access
 * switch, and rendering host samples and process usage with RenderMetrics as text or OpenMetrics.
 * It also reads the running test process with ReadProcessUsage and serves the last published hosts
 * through MetricsEndpoint over a real loopback socket. Sampled and Failed build the two host
 * shapes used for rendering and serving. Fetch sends one raw HTTP request and reads until the
 * server closes.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "app/MetricsEndpoint.h"
#include "app/MetricsExposition.h"

using namespace std::chrono_literals;

namespace {

// One parse case; the expected port and flags matter only when address is set.
struct AddressCase {
    const char* text;
    const char* address;  // nullptr: refused
    int port;
    bool ipv6, loopback;
};

TEST(ListenAddress, ParsesNumericAddressesAndRefusesTheRest) {
    const AddressCase cases[] = {
        {"9464", "127.0.0.1", 9464, false, true},
        {":9464", "127.0.0.1", 9464, false, true},
        {"127.0.0.2:0", "127.0.0.2", 0, false, true},
        {"[::1]:80", "::1", 80, true, true},
        {"0.0.0.0:9464", "0.0.0.0", 9464, false, false},
        {"192.168.1.20:65535", "192.168.1.20", 65535, false, false},
        {"[::]:9464", "::", 9464, true, false},
        {"localhost:9464", nullptr, 0, false, false},  // names could change meaning
        {"::1:9464", nullptr, 0, false, false},        // IPv6 needs brackets
        {"[::1]9464", nullptr, 0, false, false},
        {"127.0.0.1:65536", nullptr, 0, false, false},
        {"127.0.0.1:", nullptr, 0, false, false},
        {"127.0.0.1:-1", nullptr, 0, false, false},
        {"", nullptr, 0, false, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto parsed = ParseListenAddress(c.text, error);
        if (!c.address) {
            EXPECT_FALSE(parsed);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->address, c.address);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->ipv6, c.ipv6);
        EXPECT_EQ(parsed->loopback, c.loopback);
    }
}

TEST(ListenAddress, OtherMachinesAreServedOnlyWhenAllowed) {
    std::string error;
    EXPECT_TRUE(MetricsListenAddress("127.0.0.1:9464", false, error));
    EXPECT_FALSE(MetricsListenAddress("0.0.0.0:9464", false, error));
    EXPECT_NE(error.find("--metrics-allow-remote"), std::string::npos) << error;
    EXPECT_TRUE(MetricsListenAddress("0.0.0.0:9464", true, error));
}

// A host with two processors, one drive and one adapter, sampled 1.5 s before "now".
HostMetrics Sampled(std::chrono::system_clock::time_point now) {
    // Each name array lines up by index with its value arrays, so cpu "1" has load 50.
    auto s = std::make_shared<CHostSamples>();
    s->m_arrCpuNames = {"All", "0", "1"};
    // Loads are percentages shown as ratios: 37 becomes 0.37 and 50 becomes 0.5.
    s->m_arrCpuLoad = {37, 24, 50};
    s->m_nProcesses = 212;
    s->m_nThreads = 640;
    s->m_arrDiskNames = {"All", "/"};
    s->m_arrDiskRead = {4096, 4096};
    s->m_arrDiskWrite = {0, 0};
    // Free space is given in MB and shown in bytes: 2 × 1048576 = 2097152.
    s->m_arrDiskFreeMB = {2, 2};
    s->m_nMemUsed = 1u << 30;
    // A percentage like the loads, so 5 becomes 0.05 on the page.
    s->m_nMemPagefile = 5;
    s->m_arrNetNames = {"All", "eth0"};
    s->m_arrNetReceive = {1500, 1500};
    s->m_arrNetSend = {10, 10};
    // Link speed is given in bits per second and shown in bytes: 1000000000 / 8 = 125000000.
    s->m_arrNetLink = {1000000000, 1000000000};
    // Sampled 1.5 s before now, which the page shows as the last sample age.
    s->m_timeSampled = now - 1500ms;
    HostMetrics h;
    h.host = "web";
    h.address = "10.0.0.5";
    h.state = HostState::Querying;
    h.samples = s;
    // The rule text holds both kinds of quote. The label keeps single quotes and escapes each
    // double quote with a backslash.
    h.firings = {{"Trigger when 'Load' is above \"90%\"", 3}};
    return h;
}

// A failed host with no samples, used to check what is left out.
HostMetrics Failed() {
    HostMetrics h;
    h.host = "db";
    h.address = "10.0.0.6";
    h.state = HostState::Failed;
    return h;
}

TEST(MetricsExposition, ShowsEachValueInBaseUnitsPerInstance) {
    auto now = std::chrono::system_clock::now();
    ProcessUsage process;
    process.cpuSeconds = 1.25;
    process.residentBytes = 4096;
    // The same now is used for the sample and the render, so the age comes out at exactly 1.5.
    std::string page = RenderMetrics({Sampled(now), Failed()}, process, now, MetricsFormat::Text);
    // Each entry must appear somewhere in the page; the order between them is not checked.
    const char* lines[] = {
        "# TYPE orvane_host_cpu_load_ratio gauge\n",
        "orvane_host_cpu_load_ratio{host=\"web\",address=\"10.0.0.5\",cpu=\"All\"} 0.37\n",
        "orvane_host_cpu_load_ratio{host=\"web\",address=\"10.0.0.5\",cpu=\"1\"} 0.5\n",
        "orvane_host_processes{host=\"web\",address=\"10.0.0.5\"} 212\n",
        "orvane_host_disk_read_bytes_per_second{host=\"web\",address=\"10.0.0.5\",disk=\"/\"} "
        "4096\n",
        "orvane_host_disk_free_bytes{host=\"web\",address=\"10.0.0.5\",disk=\"/\"} 2097152\n",
        "orvane_host_memory_committed_bytes{host=\"web\",address=\"10.0.0.5\"} 1073741824\n",
        "orvane_host_pagefile_usage_ratio{host=\"web\",address=\"10.0.0.5\"} 0.05\n",
        "orvane_host_network_link_speed_bytes_per_second{host=\"web\",address=\"10.0.0.5\","
        "interface=\"eth0\"} 125000000\n",
        "orvane_host_up{host=\"web\",address=\"10.0.0.5\"} 1\n",
        "orvane_host_up{host=\"db\",address=\"10.0.0.6\"} 0\n",
        "orvane_host_status{host=\"db\",address=\"10.0.0.6\",state=\"failed\"} 1\n",
        "orvane_host_status{host=\"db\",address=\"10.0.0.6\",state=\"querying\"} 0\n",
        "orvane_host_last_sample_age_seconds{host=\"web\",address=\"10.0.0.5\"} 1.5\n",
        "# TYPE orvane_rule_firings_total counter\n",
        "orvane_rule_firings_total{host=\"web\",address=\"10.0.0.5\",rule=\"Trigger when 'Load' "
        "is above \\\"90%\\\"\"} 3\n",
        "process_cpu_seconds_total 1.25\n",
        "# TYPE orvane_build_info gauge\n",
        "process_resident_memory_bytes 4096\n",
    };
    for (const char* line : lines) EXPECT_NE(page.find(line), std::string::npos) << line << page;
    // A failed host shows no values that would read as current.
    EXPECT_EQ(page.find("host=\"db\",address=\"10.0.0.6\",cpu="), std::string::npos);
    EXPECT_EQ(page.find("orvane_host_processes{host=\"db\""), std::string::npos);
    // The "# EOF" terminator belongs only to OpenMetrics.
    EXPECT_EQ(page.find("# EOF"), std::string::npos);
}

TEST(MetricsExposition, OpenMetricsNamesCountersWithoutTheSuffixAndEnds) {
    auto now = std::chrono::system_clock::now();
    // An Accept header that lists openmetrics-text picks OpenMetrics even when text/plain is also
    // listed. A plain or empty Accept gives the text format.
    EXPECT_EQ(MetricsFormatFor("application/openmetrics-text;version=1.0.0,text/plain;q=0.5"),
              MetricsFormat::OpenMetrics);
    EXPECT_EQ(MetricsFormatFor("text/plain"), MetricsFormat::Text);
    EXPECT_EQ(MetricsFormatFor(""), MetricsFormat::Text);
    std::string page = RenderMetrics({Sampled(now)}, {}, now, MetricsFormat::OpenMetrics);
    // In OpenMetrics the TYPE line names a counter without "_total", while its samples keep the
    // suffix.
    EXPECT_NE(page.find("# TYPE orvane_rule_firings counter\n"), std::string::npos);
    EXPECT_NE(page.find("\norvane_rule_firings_total{"), std::string::npos);
    EXPECT_NE(page.find("# TYPE process_cpu_seconds counter\n"), std::string::npos);
    // Build info becomes an info-typed family named orvane_build with the sample
    // orvane_build_info, whereas the text format declares orvane_build_info a gauge.
    EXPECT_NE(page.find("# TYPE orvane_build info\norvane_build_info{version=\""),
              std::string::npos);
    // The page must end with the terminator and nothing after it.
    EXPECT_EQ(page.substr(page.size() - 6), "# EOF\n");
}

TEST(ProcessUsage, ReadsThisProcess) {
    ProcessUsage usage = ReadProcessUsage();
    // Only loose bounds: over 1 MiB resident, virtual at least resident, a start within the last
    // hour, and at least three open descriptors within the limit.
    EXPECT_GT(usage.residentBytes, 1u << 20);
    EXPECT_GE(usage.virtualBytes, usage.residentBytes);
    EXPECT_GT(usage.cpuSeconds, 0);
    double now = static_cast<double>(std::time(nullptr));
    EXPECT_LE(usage.startTimeSeconds, now + 1);
    EXPECT_GT(usage.startTimeSeconds, now - 3600);
    EXPECT_GE(usage.openDescriptors, 3u);
    EXPECT_LE(usage.openDescriptors, usage.maxDescriptors);
}

// One request to the endpoint over a real socket; the whole answer, headers included.
std::string Fetch(int port, const std::string& request) {
    // When connect fails, the text "connect failed" comes back in place of a reply, so the checks
    // on it fail with that text shown.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return "connect failed";
    }
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    std::string answer;
    char buffer[4096];
    // HTTP/1.0 lets the server close after answering, so reading to end of file collects the whole
    // reply.
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, std::size_t(n));
    ::close(fd);
    return answer;
}

TEST(MetricsEndpoint, ServesTheLastPublishedHostsOverHttp) {
    std::string error;
    // Port 0 lets the system pick a free port, which is read back from the URL after its last
    // colon.
    auto address = MetricsListenAddress("127.0.0.1:0", false, error);
    ASSERT_TRUE(address) << error;
    auto endpoint = MetricsEndpoint::Start(*address, error);
    ASSERT_TRUE(endpoint) << error;
    int port = std::stoi(endpoint->Url().substr(endpoint->Url().rfind(':') + 1));
    ASSERT_GT(port, 0);

    // Before any Publish the page has no hosts but still carries this process's metrics.
    std::string before = Fetch(port, "GET /metrics HTTP/1.0\r\n\r\n");
    EXPECT_NE(before.find(" 200 OK\r\n"), std::string::npos) << before;
    EXPECT_EQ(before.find("host=\"web\""), std::string::npos);
    EXPECT_NE(before.find("process_resident_memory_bytes "), std::string::npos);

    endpoint->Publish({Sampled(std::chrono::system_clock::now())});
    struct Case {
        const char* request;
        const char* expected[2];
    };
    // Each reply must hold both strings: the content type chosen by Accept, a 404 that points to
    // /metrics, and a 405 for POST that names GET.
    const Case cases[] = {
        {"GET /metrics HTTP/1.0\r\n\r\n",
         {"Content-Type: text/plain; version=0.0.4", "orvane_host_up{host=\"web\""}},
        {"GET /metrics HTTP/1.0\r\nAccept: application/openmetrics-text; version=1.0.0\r\n\r\n",
         {"Content-Type: application/openmetrics-text", "# EOF\n"}},
        {"GET /other HTTP/1.0\r\n\r\n", {" 404 Not Found\r\n", "/metrics"}},
        {"POST /metrics HTTP/1.0\r\nContent-Length: 2\r\n\r\nab",
         {" 405 Method Not Allowed\r\n", "GET"}},
    };
    for (const Case& c : cases) {
        std::string answer = Fetch(port, c.request);
        for (const char* expected : c.expected) {
            EXPECT_NE(answer.find(expected), std::string::npos) << c.request << answer;
        }
    }

    // A second server cannot take the same port, and says why.
    ListenAddress taken = *address;
    // Using the exact port the first endpoint holds forces a bind conflict, and the error must
    // show the address and port.
    taken.port = port;
    EXPECT_FALSE(MetricsEndpoint::Start(taken, error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
}

}  // namespace
