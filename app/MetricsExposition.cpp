/*
 * Renders the metrics page in the classic Prometheus text format or in OpenMetrics, chosen from
 * the request's Accept header. RenderMetrics drives one Page, which accumulates the text in a
 * fixed order. First comes a gauge family per value fact with a sample per host and instance, then
 * host states, rule firings and process usage, and last the build info. Page::Family writes the
 * HELP and TYPE lines and adapts names and types to the format; Finish adds the terminator
 * OpenMetrics needs.
 */
#include "app/MetricsExposition.h"

#include <charconv>

#include "config/ProductInfo.h"
#include "engine/ValueFacts.h"

namespace {

// The label that names a value's instance. It is not "instance": Prometheus gives that name to
// the scraped target itself.
const char* InstanceLabel(ValueInstances instances) {
    switch (instances) {
        case ValueInstances::Cpu:
            return "cpu";
        case ValueInstances::Disk:
            return "disk";
        case ValueInstances::Net:
            return "interface";
        case ValueInstances::None:
            break;
    }
    return nullptr;
}

// From a value's unit to the base unit of the exposition: ratios 0-1, bytes per second.
double MetricScale(ValueUnit unit) {
    // For example, a CPU load of 45 percent becomes 0.45, and 1000000 bits per second becomes
    // 125000 bytes per second; other units pass unchanged.
    switch (unit) {
        case ValueUnit::Percent:
            return 0.01;
        case ValueUnit::BitsPerSecond:
            return 1.0 / 8;
        case ValueUnit::Count:
        case ValueUnit::Bytes:
        case ValueUnit::BytesPerSecond:
            break;
    }
    return 1;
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
            // A name no longer than the suffix is kept whole, so a bare "_total" never becomes an
            // empty family name.
            if (meta.size() > suffix.size() &&
                meta.compare(meta.size() - suffix.size(), suffix.size(), suffix) == 0) {
                meta.resize(meta.size() - suffix.size());
            }
        };
        if (m_format == MetricsFormat::OpenMetrics) {
            // For example, in OpenMetrics "orvane_rule_firings_total" heads a family named
            // "orvane_rule_firings" while its samples keep "_total"; in the classic format
            // "orvane_build_info" becomes a gauge under its full name.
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
        // OpenMetrics requires the page to end with "# EOF"; the text is moved out, so each Page
        // is finished once.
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
    for (const ValueFact& f : ValueFacts()) {
        // The family lines are written even when no host has a sample for that value.
        page.Family(f.metricName, "gauge", f.metricHelp);
        const double scale = MetricScale(f.unit);
        for (const HostMetrics& h : hosts) {
            if (!h.samples) continue;
            const CHostSamples& s = *h.samples;
            // A value the host cannot supply has no line rather than a zero.
            auto sample = [&](const std::string& labels, int i) {
                if (!IsValueAvailable(s, f.value, i)) return;
                const uint64_t raw = UnitValue(s, f.value, i);
                page.Sample(f.metricName, labels,
                            scale == 1 ? Number(raw) : Number(static_cast<double>(raw) * scale));
            };
            const std::vector<std::string>* names = InstanceNames(s, f.instances);
            // A value without instance names gets one sample with only the host labels, at index
            // 0; otherwise the index of each name is the instance index.
            if (!names) {
                sample(HostLabels(h), 0);
                continue;
            }
            for (std::size_t i = 0; i < names->size(); ++i) {
                sample(HostLabels(h) + "," + Label(InstanceLabel(f.instances), (*names)[i]),
                       static_cast<int>(i));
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
        // Each host gets one sample per state in kStates, and only the state it is in is set to 1.
        for (HostState state : kStates) {
            page.Sample("orvane_host_status",
                        HostLabels(h) + "," + Label("state", HostStateName(state)),
                        h.state == state ? "1" : "0");
        }
    }
    page.Family("orvane_host_last_sample_age_seconds", "gauge",
                "Time since the host's values were last measured.");
    for (const HostMetrics& h : hosts) {
        // A zero sample time means nothing was measured yet, so the host gets no age line; a
        // negative age, from a clock set back, is shown as 0.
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
    // This is a substring test: any Accept header naming the OpenMetrics type, alongside other
    // types or not, gets OpenMetrics. Everything else, including an empty header, gets the classic
    // text format.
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
        // Only backslash, double quote and line feed are escaped inside a quoted label value;
        // every other byte, UTF-8 included, is copied as it is.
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
    // The value is always 1; the version is carried in the label.
    page.Family("orvane_build_info", "info", "The program's version.");
    page.Sample("orvane_build_info", Label("version", kProgramVersion), "1");
    return page.Finish();
}
