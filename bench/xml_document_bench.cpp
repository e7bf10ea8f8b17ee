// Reading and writing a session-sized document: 10,000 hosts of about fifteen children each.

#include "session/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

#ifdef ORVANE_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

constexpr int HOSTS = 10000;

// Each HOST gets ten text children (COMMENT is empty) and five TRIGGER elements that carry only
// attributes, fifteen children in all, which is the count the walk benchmark checks.
void BuildSession(CXmlDocument& doc, int nHosts) {
    doc.AppendElement("SESSION");
    doc.AddAttribute("version", "001");
    char szBuffer[64];
    for (int i = 0; i < nHosts; ++i) {
        doc.AppendChild("HOST");
        // Steps into the HOST just appended, so the following AppendChild calls add under it;
        // LeaveToParent at the end of the host steps back out.
        doc.EnterChild();
        std::snprintf(szBuffer, sizeof szBuffer, "host-%05d.example.org", i);
        doc.AppendChild("NAME", szBuffer);
        std::snprintf(szBuffer, sizeof szBuffer, "10.%d.%d.%d", i >> 16, (i >> 8) & 255, i & 255);
        doc.AppendChild("ADDRESS", szBuffer);
        doc.AppendChild("LOGIN", "1");
        doc.AppendChild("USERNAME", "monitor");
        doc.AppendChild("PASSWORD", "c2EyvwF3IDZjr5B5f2Sg");
        doc.AppendChild("NOTIFYAUDIO", "0");
        doc.AppendChild("NOTIFYMAIL", "ops@example.org");
        doc.AppendChild("INTERVAL", "5");
        // The ampersand has to be escaped on write and turned back on read, so both building and
        // parsing go through entity handling.
        doc.AppendChild("GROUP", "Servers & routers");
        doc.AppendChild("COMMENT");
        const char* const aszTriggers[][3] = {{"cpu", ">", "90"},
                                              {"memory", ">", "95"},
                                              {"disk", "<", "10"},
                                              {"ping", ">", "250"},
                                              {"uptime", "<", "600"}};
        for (const auto& trigger : aszTriggers) {
            doc.AppendChild("TRIGGER");
            doc.EnterChild();
            doc.AddAttribute("counter", trigger[0]);
            doc.AddAttribute("op", trigger[1]);
            doc.AddAttribute("limit", trigger[2]);
            doc.LeaveToParent();
        }
        doc.LeaveToParent();
    }
}

const std::string& SessionText() {
    // Built once on the first call (a function-local static), so the parse benchmarks time none of
    // the building.
    static const std::string strText = [] {
        CXmlDocument doc;
        BuildSession(doc, HOSTS);
        return "<?xml version=\"1.0\"?>\r\n" + doc.GetText();
    }();
    return strText;
}

void BM_XmlSetText(benchmark::State& state) {
    const std::string& strText = SessionText();
    CXmlDocument doc;
    for (auto _ : state) {
        if (!doc.SetText(strText))
            state.SkipWithError("parse failed");
    }
    // Reports throughput as the bytes of text parsed across all iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strText.size()));
}
BENCHMARK(BM_XmlSetText)->Unit(benchmark::kMillisecond);

void BM_XmlSetTextAndWalk(benchmark::State& state) {
    const std::string& strText = SessionText();
    CXmlDocument doc;
    for (auto _ : state) {
        // The result is not checked here; a failed parse shows up as an incomplete walk below.
        doc.SetText(strText);
        size_t nChildren = 0;
        size_t nBytes = 0;
        doc.SelectNext("SESSION");
        // Steps through the HOST children of SESSION in turn, and the loop ends when no further
        // one is found.
        while (doc.SelectNextChild("HOST")) {
            doc.EnterChild();
            while (doc.SelectNextChild()) {
                nBytes += doc.GetChildText().size();
                ++nChildren;
            }
            doc.LeaveToParent();
        }
        // 10000 hosts times fifteen children gives 150000; any other count means the text or the
        // walk lost elements.
        if (nChildren != static_cast<size_t>(HOSTS) * 15)
            state.SkipWithError("walk incomplete");
        benchmark::DoNotOptimize(nBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strText.size()));
}
BENCHMARK(BM_XmlSetTextAndWalk)->Unit(benchmark::kMillisecond);

#ifdef ORVANE_HAVE_PUGIXML
void BM_PugixmlLoad(benchmark::State& state) {
    const std::string& strText = SessionText();
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses its own copy, so the shared text stays unchanged for the next
        // iteration.
        if (!doc.load_buffer(strText.data(), strText.size()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strText.size()));
}
BENCHMARK(BM_PugixmlLoad)->Unit(benchmark::kMillisecond);

void BM_PugixmlLoadAndWalk(benchmark::State& state) {
    const std::string& strText = SessionText();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(strText.data(), strText.size());
        size_t nBytes = 0;
        for (pugi::xml_node host : doc.child("SESSION").children("HOST")) {
            for (pugi::xml_node child : host.children()) {
                // child_value is empty for elements without text, so COMMENT and the TRIGGER
                // elements add 0 bytes.
                nBytes += std::string(child.child_value()).size();
            }
        }
        benchmark::DoNotOptimize(nBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strText.size()));
}
BENCHMARK(BM_PugixmlLoadAndWalk)->Unit(benchmark::kMillisecond);
#endif

void BM_XmlBuild(benchmark::State& state) {
    // A new document is made in each iteration, so both building from empty and serializing with
    // GetText are timed.
    for (auto _ : state) {
        CXmlDocument doc;
        BuildSession(doc, HOSTS);
        benchmark::DoNotOptimize(doc.GetText().data());
    }
}
BENCHMARK(BM_XmlBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
