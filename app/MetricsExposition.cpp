#include "app/MetricsExposition.h"

#include <array>
#include <charconv>

#include "config/ProductInfo.h"
#include "engine/HostValues.h"

namespace {

// Which instance list a value runs over, and the label that names the instance. The label is
// not "instance": Prometheus gives that name to the scraped target itself.
enum class Instances { None, Cpu, Disk, Net };

struct HostValueFamily {
    ResourceValue value;
    const char* name;
    const char* help;
    Instances instances;
    double scale;  // from the collector's unit to the base unit
};

// The twelve values of a host, in the collector's order.
constexpr std::array<HostValueFamily, RESOURCE_VALUE_COUNT> kHostValues{{
    {CPULOAD, "orvane_host_cpu_load_ratio", "Processor time in use (0-1).", Instances::Cpu, 0.01},
    {CPUPROCESSES, "orvane_host_processes", "Processes running.", Instances::None, 1},
    {CPUTHREADS, "orvane_host_threads", "Threads running.", Instances::None, 1},
    {DISKREAD, "orvane_host_disk_read_bytes_per_second", "Bytes read from the drive per second.",
     Instances::Disk, 1},
    {DISKWRITE, "orvane_host_disk_write_bytes_per_second", "Bytes written to the drive per second.",
     Instances::Disk, 1},
    {DISKFREE, "orvane_host_disk_free_bytes", "Free space of the drive.", Instances::Disk, 1},
    {MEMUSED, "orvane_host_memory_committed_bytes", "Memory committed.", Instances::None, 1},
    {MEMPAGES, "orvane_host_memory_pages_per_second",
     "Pages read from or written to swap per second.", Instances::None, 1},
    {MEMPAGEFILE, "orvane_host_pagefile_usage_ratio", "Swap space in use (0-1).", Instances::None,
     0.01},
    {NETRECEIVE, "orvane_host_network_receive_bytes_per_second",
     "Bytes received by the adapter per second.", Instances::Net, 1},
    {NETSEND, "orvane_host_network_send_bytes_per_second", "Bytes sent by the adapter per second.",
     Instances::Net, 1},
    {NETLINK, "orvane_host_network_link_speed_bytes_per_second",
     "Link speed of the adapter (0 when unknown).", Instances::Net, 1.0 / 8},
}};

const char* InstanceLabel(Instances instances) {
    switch (instances) {
        case Instances::Cpu:
            return "cpu";
        case Instances::Disk:
            return "disk";
        case Instances::Net:
            return "interface";
        case Instances::None:
            break;
    }
    return nullptr;
}

// The instance names of a value; element 0 is the aggregate "All". Empty when the machine
// does not offer the value (no file systems with free space, no network statistics).
const std::vector<std::string>* InstanceNames(const CHostSamples& s, const HostValueFamily& f) {
    switch (f.instances) {
        case Instances::Cpu:
            return &s.m_arrCpuNames;
        case Instances::Disk:
            if (f.value == DISKFREE && !s.m_bDiskFreeAvailable) return nullptr;
            return &s.m_arrDiskNames;
        case Instances::Net:
            return s.m_bNetAvailable ? &s.m_arrNetNames : nullptr;
        case Instances::None:
            break;
    }
    return nullptr;
}

std::string Number(double value) {
    char text[400];
    // Shortest exact digits, never an exponent: "125000000", not "1.25e+08".
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : "NaN";
}

std::string Number(uint64_t value) {
    return std::to_string(value);
}

class Page {
public:
    explicit Page(MetricsFormat format) : m_format(format) {}

    // Starts a family. OpenMetrics names a counter's family without "_total" and an info
    // family without "_info"; the classic format has no info type and takes a gauge of 1.
    void Family(const std::string& name, const char* type, const char* help) {
        std::string meta = name;
        std::string kind = type;
        auto strip = [&](const std::string& suffix) {
            if (meta.size() > suffix.size() &&
                meta.compare(meta.size() - suffix.size(), suffix.size(), suffix) == 0) {
                meta.resize(meta.size() - suffix.size());
            }
        };
        if (m_format == MetricsFormat::OpenMetrics) {
            if (kind == "counter") strip("_total");
            if (kind == "info") strip("_info");
        } else if (kind == "info") {
            kind = "gauge";
        }
        m_text += "# HELP " + meta + " " + help + "\n# TYPE " + meta + " " + kind + "\n";
    }
    void Sample(const std::string& name, const std::string& labels, const std::string& value) {
        m_text += name;
        if (!labels.empty()) m_text += "{" + labels + "}";
        m_text += " " + value + "\n";
    }
    std::string Finish() {
        if (m_format == MetricsFormat::OpenMetrics) m_text += "# EOF\n";
        return std::move(m_text);
    }

private:
    MetricsFormat m_format;
    std::string m_text;
};

std::string Label(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + EscapeLabelValue(value) + "\"";
}

std::string HostLabels(const HostMetrics& h) {
    return Label("host", h.host) + "," + Label("address", h.address);
}

void HostValues(Page& page, const std::vector<HostMetrics>& hosts) {
    for (const HostValueFamily& f : kHostValues) {
        page.Family(f.name, "gauge", f.help);
        for (const HostMetrics& h : hosts) {
            if (!h.samples) continue;
            const CHostSamples& s = *h.samples;
            auto value = [&](int i) {
                uint64_t raw = CHostValues::CurrentValue(s, f.value, i);
                return f.scale == 1 ? Number(raw) : Number(static_cast<double>(raw) * f.scale);
            };
            if (f.instances == Instances::None) {
                page.Sample(f.name, HostLabels(h), value(0));
                continue;
            }
            const std::vector<std::string>* names = InstanceNames(s, f);
            if (!names) continue;
            for (std::size_t i = 0; i < names->size(); ++i) {
                page.Sample(f.name,
                            HostLabels(h) + "," + Label(InstanceLabel(f.instances), (*names)[i]),
                            value(static_cast<int>(i)));
            }
        }
    }
}

void HostStates(Page& page, const std::vector<HostMetrics>& hosts,
                std::chrono::system_clock::time_point now) {
    page.Family("orvane_host_up", "gauge", "1 while the host delivers values, else 0.");
    for (const HostMetrics& h : hosts) {
        page.Sample("orvane_host_up", HostLabels(h), h.state == HostState::Querying ? "1" : "0");
    }
    page.Family("orvane_host_status", "gauge",
                "The host's collector: 1 for the state it is in, 0 for the others.");
    constexpr HostState kStates[] = {HostState::Connecting, HostState::Querying, HostState::Failed,
                                     HostState::Stopped};
    for (const HostMetrics& h : hosts) {
        for (HostState state : kStates) {
            page.Sample("orvane_host_status",
                        HostLabels(h) + "," + Label("state", HostStateName(state)),
                        h.state == state ? "1" : "0");
        }
    }
    page.Family("orvane_host_last_sample_age_seconds", "gauge",
                "Time since the host's values were last measured.");
    for (const HostMetrics& h : hosts) {
        if (!h.samples || h.samples->m_timeSampled.time_since_epoch().count() == 0) continue;
        std::chrono::duration<double> age = now - h.samples->m_timeSampled;
        page.Sample("orvane_host_last_sample_age_seconds", HostLabels(h),
                    Number(age.count() < 0 ? 0.0 : age.count()));
    }
    page.Family("orvane_rule_firings_total", "counter",
                "Times a rule's condition held for its duration on the host.");
    for (const HostMetrics& h : hosts) {
        for (const auto& f : h.firings) {
            page.Sample("orvane_rule_firings_total", HostLabels(h) + "," + Label("rule", f.rule),
                        Number(f.count));
        }
    }
}

// The usual process metrics, named as Prometheus' client libraries name them.
void Process(Page& page, const ProcessUsage& p) {
    struct Row {
        const char* name;
        const char* type;
        const char* help;
        std::string value;
    };
    const Row rows[] = {
        {"process_cpu_seconds_total", "counter", "User and system CPU time spent.",
         Number(p.cpuSeconds)},
        {"process_resident_memory_bytes", "gauge", "Resident memory size.",
         Number(p.residentBytes)},
        {"process_virtual_memory_bytes", "gauge", "Virtual memory size.", Number(p.virtualBytes)},
        {"process_start_time_seconds", "gauge", "Start time since the epoch.",
         Number(p.startTimeSeconds)},
        {"process_open_fds", "gauge", "Open file descriptors.", Number(p.openDescriptors)},
        {"process_max_fds", "gauge", "Most file descriptors the process may open.",
         Number(p.maxDescriptors)},
    };
    for (const Row& row : rows) {
        page.Family(row.name, row.type, row.help);
        page.Sample(row.name, "", row.value);
    }
}

}  // namespace

MetricsFormat MetricsFormatFor(const std::string& accept) {
    return accept.find("application/openmetrics-text") != std::string::npos
               ? MetricsFormat::OpenMetrics
               : MetricsFormat::Text;
}

const char* MetricsContentType(MetricsFormat format) {
    return format == MetricsFormat::OpenMetrics
               ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
               : "text/plain; version=0.0.4; charset=utf-8";
}

std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string RenderMetrics(const std::vector<HostMetrics>& hosts, const ProcessUsage& process,
                          std::chrono::system_clock::time_point now, MetricsFormat format) {
    Page page(format);
    HostValues(page, hosts);
    HostStates(page, hosts, now);
    Process(page, process);
    page.Family("orvane_build_info", "info", "The program's version.");
    page.Sample("orvane_build_info", Label("version", kProgramVersion), "1");
    return page.Finish();
}
