/*
 * Builds the main window's history panel: a bar with the span choice and a caption, above a
 * scrolling grid of charts. The grid holds one chart per HistoryCharts entry, plus a hosts chart
 * laid over the same cells. ShowHost, ShowHosts and ShowNothing each fill one set of charts and
 * then call ShowCharts, so only that set is visible. Choosing a span only stores it and emits
 * spanChanged; nothing is redrawn until the window calls one of the Show methods again.
 */
#include "ui/main/HistoryPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/HistorySeries.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "ui/charts/ReportChart.h"
#include "ui/framework/TextConversion.h"

namespace {

// Chart i goes to row i / 3 and column i % 3. For example, chart 4 lands in row 1, column 1.
constexpr int kColumns = 3;
constexpr int kChartHeight = 110;  // the least height of a chart

// The order must follow HistorySpan, because a combo index is cast to HistorySpan and SetSpan uses
// the span as the index.
const char* const kSpanNames[] = {"Last 15 minutes", "Last hour", "Last 24 hours"};

// The display name of the instance a chart shows, empty for the aggregate.
std::string InstanceName(const CHost& host, ValueInstances kind, int instance) {
    // Instance 0 or less is the aggregate. Names are indexed by the instance itself, and an
    // instance beyond the list also gives an empty name.
    if (instance <= 0 || kind == ValueInstances::None) return {};
    std::vector<std::string> names;
    if (kind == ValueInstances::Cpu) host.GetCpuDisplayNames(names);
    if (kind == ValueInstances::Disk) host.GetDiskDisplayNames(names);
    if (kind == ValueInstances::Net) host.GetNetDisplayNames(names);
    return static_cast<std::size_t>(instance) < names.size()
               ? names[static_cast<std::size_t>(instance)]
               : std::string();
}

// The instances chosen for processors, drives and adapters, in the order of ValueInstances.
int InstanceFor(ValueInstances kind, const std::array<int, 3>& instances) {
    const auto index = static_cast<std::size_t>(kind);
    // A kind whose value k is 1 to 3 reads instances[k - 1]. None, or anything out of range, gives
    // 0, the aggregate.
    return index >= 1 && index <= instances.size() ? instances[index - 1] : 0;
}

CReportChart* NewChart(QWidget* parent) {
    auto* chart = new CReportChart(parent);
    chart->setMinimumSize(200, kChartHeight);
    // Charts take the room they are given: a large preferred size would grow the window.
    chart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    chart->SetEmptyText("No data yet");
    return chart;
}

}  // namespace

CHistoryPanel::CHistoryPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    m_spanCombo = new QComboBox(this);
    for (const char* name : kSpanNames) m_spanCombo->addItem(name);
    m_spanCombo->setFocusPolicy(Qt::StrongFocus);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setMinimumWidth(0);
    // Because the caption may shrink to nothing, a long host name cannot widen the bar; the
    // tooltip carries the full text.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(new QLabel("History", this));
    bar->addWidget(m_spanCombo);
    bar->addSpacing(8);
    bar->addWidget(m_caption, 1);
    layout->addLayout(bar);

    // The charts scroll when the panel is shorter than both rows, so that the window with its
    // history fits a small screen.
    auto* charts = new QWidget;
    auto* grid = new QGridLayout(charts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const auto& kinds = HistoryCharts();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        CReportChart* chart = NewChart(charts);
        chart->SetLegendShown(kinds[i].values.size() > 1);
        m_charts.push_back(chart);
        grid->addWidget(chart, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    }
    m_hostsChart = NewChart(charts);
    // The hosts chart spans both rows and all columns over the host charts, so the two sets must
    // never be visible at once.
    grid->addWidget(m_hostsChart, 0, 0, 2, kColumns);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The charts follow the panel's width and only scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(charts);
    // One row of charts at the least.
    scroll->setMinimumHeight(kChartHeight);
    layout->addWidget(scroll, 1);
    // This is read after the scroll area's minimum is set, so the panel never gets shorter than
    // the bar plus one chart row.
    setMinimumHeight(layout->minimumSize().height());

    // activated fires only for a user's choice, not for setCurrentIndex, so SetSpan emits no
    // spanChanged.
    connect(m_spanCombo, &QComboBox::activated, this, [this](int index) {
        m_span = static_cast<HistorySpan>(index);
        emit spanChanged();
    });
    ShowNothing("Select a host to see the history of its values.");
}

void CHistoryPanel::SetSpan(HistorySpan span) {
    m_span = span;
    m_spanCombo->setCurrentIndex(static_cast<int>(span));
}

QString CHistoryPanel::Caption() const {
    return m_caption->text();
}

void CHistoryPanel::ShowCharts(bool hostCharts) {
    for (CReportChart* chart : m_charts) chart->setVisible(hostCharts);
    m_hostsChart->setVisible(!hostCharts);
}

void CHistoryPanel::ShowHost(const CHost& host, const IRuleLookup* rules,
                             std::array<int, 3> instances, time_t until) {
    const ValueHistory& history = host.History();
    // One window [from, until] serves every chart's axis and its firing search.
    const time_t from = until - HistorySpanSeconds(m_span);
    const auto& charts = HistoryCharts();
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const HistoryChart& chart = charts[i];
        const int instance = InstanceFor(chart.Instances(), instances);
        CReportChart* widget = m_charts[i];
        std::vector<double> thresholds;
        std::vector<time_t> firings;
        for (ResourceValue value : chart.values) {
            // Without rules the chart gets no thresholds, but firings are still marked. The
            // thresholds and firings of all of a chart's values are merged into one list each.
            if (rules) {
                for (double t : HistoryThresholds(host, *rules, value, instance)) {
                    thresholds.push_back(t);
                }
            }
            for (time_t t : HistoryFirings(host, value, instance, from, until)) {
                firings.push_back(t);
            }
        }
        const std::string name = InstanceName(host, chart.Instances(), instance);
        // A chart for a named instance gets the title "<chart title> - <instance name>".
        widget->SetTitle(name.empty()
                             ? QString(chart.title)
                             : QString("%1 - %2").arg(QString(chart.title), ToQString(name)));
        widget->SetTimeWindow(from, until);
        // The date row is shown only for the 24-hour span.
        widget->SetDateRow(m_span == HistorySpan::Day);
        widget->SetSeries(BuildHistorySeries(history, chart, instance, m_span, until),
                          HistoryColumn(chart.values.front()));
        widget->SetThresholds(std::move(thresholds));
        widget->SetMarks(std::move(firings));
    }
    const std::string address = host.GetAddress();
    std::string caption = host.GetHost();
    if (!address.empty() && address != caption) caption += " (" + address + ")";
    m_caption->setText(ToQString(caption));
    m_caption->setToolTip(ToQString(caption));
    ShowCharts(true);
}

void CHistoryPanel::ShowHosts(const std::vector<const CHost*>& hosts, ResourceValue value,
                              time_t until) {
    std::vector<HistoryHost> lines;
    for (const CHost* host : hosts) {
        lines.push_back({host->GetHost(), host->GetAddress(), &host->History()});
    }
    const ReportColumn& column = HistoryColumn(value);
    m_hostsChart->SetTitle(column.title);
    // ShowNothing may have put its reason here as the empty text, so it is reset.
    m_hostsChart->SetEmptyText("No data yet");
    m_hostsChart->SetTimeWindow(until - HistorySpanSeconds(m_span), until);
    m_hostsChart->SetDateRow(m_span == HistorySpan::Day);
    m_hostsChart->SetSeries(BuildHostsHistorySeries(lines, value, m_span, until), column);
    // Several hosts share no thresholds or firings, so anything left from an earlier call is
    // cleared.
    m_hostsChart->SetThresholds({});
    m_hostsChart->SetMarks({});
    const QString caption =
        QString("%1 of %2 hosts (the value of the host list)").arg(column.title).arg(hosts.size());
    m_caption->setText(caption);
    m_caption->setToolTip(caption);
    ShowCharts(false);
}

void CHistoryPanel::ShowNothing(const QString& why) {
    // Each chart keeps its column while its series is emptied.
    for (CReportChart* chart : m_charts) chart->SetSeries({}, chart->Column());
    m_hostsChart->SetSeries({}, m_hostsChart->Column());
    m_hostsChart->SetTitle(" ");
    // The reason appears both inside the visible hosts chart and in the caption.
    m_hostsChart->SetEmptyText(why);
    m_hostsChart->SetThresholds({});
    m_hostsChart->SetMarks({});
    m_caption->setText(why);
    m_caption->setToolTip(why);
    ShowCharts(false);
}
