// The main window's history under a live session of this machine and a host of the test sshd:
// the charts fill pass by pass, show the load a busy loop raises with the rule's threshold and
// its firing, follow a selection of two hosts, and are remembered with their span and height.
#include <QApplication>
#include <QtTest>
#include <algorithm>

#include "config/Settings.h"
#include "engine/MachineConnector.h"
#include "rules/Host.h"
#include "rules/RuleList.h"
#include "rules/RuleText.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "support/BusyProcessors.h"
#include "support/ChartPixels.h"
#include "support/DarkPalette.h"
#include "support/MainWindowUnderTest.h"
#include "support/UiTest.h"
#include "ui/app/UiResources.h"
#include "ui/charts/ReportChart.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/HistoryPanel.h"
#include "ui/main/OrvaneDlg.h"

namespace {

// The values of the first line of a chart, gaps left out.
std::vector<double> LineValues(const CReportChart* chart) {
    std::vector<double> values;
    if (chart->Series().shown.empty()) return values;
    for (const ReportPoint& point : chart->Series().shown.front().points) {
        if (!std::isnan(point.value)) values.push_back(point.value);
    }
    return values;
}

// Saves the window as it looks in palette to ORVANE_SCREENSHOT_DIR, when that is set.
void Screenshot(QWidget* window, const QPalette& palette, const QString& name) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    QApplication::processEvents();
    window->grab().save(folder + "/" + name + ".png");
    QApplication::setPalette(before);
    QApplication::processEvents();
}

}  // namespace

class MainWindowHistoryTest : public QObject {
    Q_OBJECT

private:
    TestSshd m_sshd;
    std::unique_ptr<TestHome> m_home;
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    std::unique_ptr<COrvaneDlg> m_window;

    void Select(std::vector<int> hosts) {
        SelectHosts(*m_window, hosts);
        m_window->RefreshNow();
    }

    CReportChart* LoadChart() const { return m_window->History()->HostCharts().front(); }

private slots:
    void initTestCase() {
        std::string error;
        QVERIFY2(StartWatchedSession(m_sshd, m_home, m_session, error), error.c_str());
        // A rule on this machine's load that the busy loop below makes fire.
        int instance = 0;
        auto rule = ParseRuleText("CPULOAD above 60% for 2 seconds", instance, error);
        QVERIFY2(rule, error.c_str());
        m_session.AddRule(*rule);
        SetRuleLookup(&m_session);
        CHost* local = m_session.GetHost(0);
        local->AddTrigger(rule->m_nResourceKind, 0, rule->m_strId);
        local->m_bTriggersActive = 1;
        local->m_notification.m_bVisual = 0;
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        // The test screen (800 x 800) is narrower than the window, which opens maximised
        // there; these tests size the window themselves.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_session.GetHost(0)->m_bRunning && !m_session.GetHost(1)->m_bRunning, 20000);
        for (int i = 0; i < 2; ++i) m_session.GetHost(i)->ConnectHost();
    }

    void cleanupTestCase() {
        m_window.reset();
        SetRuleLookup(nullptr);
        m_session.SetUi(nullptr);
        m_session.Close();
        QVERIFY(CPDH::WaitForAllThreads(std::chrono::seconds(15)));
    }

    void showingTheHistoryGrowsTheWindowAndHidingItGivesTheRoomBack() {
        QVERIFY(!m_window->IsHistoryShown());
        const int before = m_window->height();
        m_window->SetHistoryShown(true);
        QVERIFY(m_window->IsHistoryShown());
        // A window system may take a moment to apply the new size.
        QTRY_VERIFY(m_window->History()->isVisible() && m_window->height() > before);
        QTRY_VERIFY(m_window->History()->height() >= m_window->History()->minimumHeight());
        // The panels above keep their designed height.
        QVERIFY(m_window->HostList()->parentWidget()->height() >= 560);
        m_window->SetHistoryShown(false);
        QVERIFY(!m_window->History()->isVisible());
        QTRY_COMPARE(m_window->height(), before);
        m_window->SetHistoryShown(true);
        QTRY_VERIFY(m_window->History()->isVisible() && m_window->height() > before);
    }

    void theChartsFillAndShowTheLoadABusyLoopRaisesWithItsThresholdAndFiring() {
        Select({0});
        QCOMPARE(m_window->SelectedHost(), 0);
        // A few quiet passes first.
        QTRY_VERIFY_WITH_TIMEOUT((m_window->RefreshNow(), LineValues(LoadChart()).size() >= 3),
                                 30000);
        const std::size_t quietPasses = LineValues(LoadChart()).size();
        const double quiet = LineValues(LoadChart()).back();
        QCOMPARE(LoadChart()->Thresholds(), std::vector<double>{60});
        {
            BusyProcessors busy;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (m_window->RefreshNow(), LineValues(LoadChart()).size() >= quietPasses + 3 &&
                                             LineValues(LoadChart()).back() >= 80),
                qPrintable(
                    QString("load %1 after %2").arg(LineValues(LoadChart()).back()).arg(quiet)),
                60000);
            QTRY_VERIFY_WITH_TIMEOUT((m_window->RefreshNow(), !LoadChart()->Marks().empty()),
                                     30000);
        }
        // Every chart of the host has its line, in the units of its value.
        for (CReportChart* chart : m_window->History()->HostCharts()) {
            QVERIFY2(!chart->IsEmpty(), qPrintable(chart->Title()));
        }
        QCOMPARE(m_window->History()->HostCharts()[1]->Title(), QString("Memory used"));
        QVERIFY(m_window->History()->HostCharts()[1]->ValueAxis().back().text.endsWith("B"));
        // The read-out of the last pass: the host's current load in per cent.
        CReportChart* chart = LoadChart();
        const ReportPoint last = chart->Series().shown.front().points.back();
        const QPointF at(chart->XForTime(double(last.time)), chart->YForValue(last.value));
        MoveMouse(chart, at);
        QVERIFY2(chart->ReadOut().endsWith(" %"), qPrintable(chart->ReadOut()));

        Screenshot(m_window.get(), QApplication::palette(), "main-window-history-light");
        Screenshot(m_window.get(), DarkPalette(), "main-window-history-dark");
    }

    void theSshHostHasItsOwnHistory() {
        Select({1});
        QTRY_VERIFY_WITH_TIMEOUT((m_window->RefreshNow(), LineValues(LoadChart()).size() >= 2),
                                 30000);
        QVERIFY(LoadChart()->Thresholds().empty());
        QVERIFY(m_window->History()->Caption().contains(
            QString::fromStdString(m_session.GetHost(1)->GetHost())));
    }

    void twoSelectedHostsShareOneChartOfTheListsValue() {
        Select({0, 1});
        CReportChart* chart = m_window->History()->HostsChart();
        QVERIFY(chart->isVisible());
        QVERIFY(!LoadChart()->isVisible());
        QCOMPARE(chart->Title(), QString("CPU - Load"));
        QCOMPARE(chart->Series().shown.size(), 2u);
        QVERIFY(!chart->LegendRect(1).isEmpty());
        Screenshot(m_window.get(), QApplication::palette(), "main-window-history-two-hosts");
    }

    void theChoiceSpanAndHeightAreRememberedByTheNextWindow() {
        m_window->History()->SetSpan(HistorySpan::Day);
        emit m_window->History()->spanChanged();
        const int height = m_window->History()->height();
        const QSize size = m_window->size();
        QVERIFY(m_window->IsHistoryShown());
        m_window.reset();
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(size);  // as its placement would be restored after a close
        QVERIFY(m_window->IsHistoryShown());
        QCOMPARE(m_window->History()->Span(), HistorySpan::Day);
        m_window->show();
        // Within a few pixels: a window system may apply the restored size after the splitter.
        QTRY_VERIFY2_WITH_TIMEOUT(
            std::abs(m_window->History()->height() - height) <= 6,
            qPrintable(QString("%1, not %2").arg(m_window->History()->height()).arg(height)), 5000);
    }

    void atEveryFontTheWindowWithItsHistoryFitsASmallScreenAndNoPanelTextIsCut() {
        // A 1280 x 720 screen less a title bar and a desktop panel.
        const QSize screen(1280, 720 - 64);
        const QFont before = QApplication::font();
        m_window.reset();
        for (int points : {8, 9, 12, 14, 16}) {
            QFont font = before;
            font.setPointSize(points);
            QApplication::setFont(font);
            COrvaneDlg window(m_session, m_snapshot, nullptr);
            window.SetHistoryShown(true);
            window.show();
            SelectHosts(window, {0});
            window.RefreshNow();
            const QSize least = window.minimumSize();
            QVERIFY2(
                least.width() <= screen.width() && least.height() <= screen.height(),
                qPrintable(
                    QString("%1 pt: %2 x %3").arg(points).arg(least.width()).arg(least.height())));
            const QString cut = CutPanelText(window);
            QVERIFY2(cut.isEmpty(), qPrintable(QString("%1 pt: %2").arg(points).arg(cut)));
        }
        QApplication::setFont(before);
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
    }
};

ORVANE_UI_TEST(MainWindowHistoryTest);
#include "main_window_history_test.moc"
