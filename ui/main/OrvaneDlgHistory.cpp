// The main window's history charts: showing and hiding them, remembering the choice, and
// handing them the selected hosts on every refresh.
#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "app/HistorySeries.h"
#include "config/Registry.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/HistoryPanel.h"
#include "ui/main/HostPanels.h"
#include "ui/main/OrvaneDlg.h"

namespace {

constexpr int kHistoryDefaultHeight = 320;

}  // namespace

bool COrvaneDlg::IsHistoryShown() const {
    return !m_pHistory->isHidden();
}

void COrvaneDlg::SetHistoryShown(bool on) {
    if (m_pHistoryAction->isChecked() != on) {
        m_pHistoryAction->setChecked(on);  // comes back here through toggled
        return;
    }
    if (on == IsHistoryShown()) return;
    const bool free = !isMaximized() && !isFullScreen();
    if (on) {
        const int least = m_pHistory->minimumHeight();
        const int height = std::max(least, m_nHistoryHeight);
        const int before = this->height();  // a larger minimum may grow the window at once
        Resize().SetMinTrackSize(m_minWindow.width(),
                                 m_minWindow.height() + least + m_pSplitter->handleWidth());
        if (free) {
            // Grown downwards as far as the screen allows; the splitter keeps the minimum.
            int grown = before + height + m_pSplitter->handleWidth();
            const QScreen* screen = this->screen();
            if (screen) {
                grown = std::min(grown, screen->availableGeometry().height() -
                                            (frameGeometry().height() - this->height()));
            }
            resize(width(), std::max(grown, minimumHeight()));
            if (screen) {
                // A window low on the screen moves up rather than hang off its bottom.
                const QRect area = screen->availableGeometry();
                const int overflow = frameGeometry().bottom() - area.bottom();
                if (overflow > 0) move(x(), std::max(area.top(), y() - overflow));
            }
        }
        m_pHistory->show();
        // The splitter takes the window's new height first.
        layout()->activate();
        SplitForHistory(height);
        if (m_pHistory->isVisible()) m_nHistoryHeight = m_pHistory->height();
        RefreshHistory();
    } else {
        m_nHistoryHeight = m_pHistory->height();
        // The history and the handle above it, as laid out.
        const int taken = m_pHistory->geometry().bottom() - m_pClientArea->geometry().bottom();
        m_pHistory->hide();
        Resize().SetMinTrackSize(m_minWindow.width(), m_minWindow.height());
        if (free) resize(width(), std::max(m_minWindow.height(), height() - taken));
    }
    SaveHistoryChoice();
}

void COrvaneDlg::RestoreHistory(bool sized) {
    CRegistry reg;
    int32_t shown = 0, height = kHistoryDefaultHeight, span = 0;
    if (reg.Create(HKEY_CURRENT_USER, "%s", kMainWindowKey) == ERROR_SUCCESS) {
        reg.ReadDword("HistoryShown", shown, 0);
        reg.ReadDword("HistoryHeight", height, kHistoryDefaultHeight);
        reg.ReadDword("HistorySpan", span, 0);
    }
    m_nHistoryHeight = std::clamp(height, m_pHistory->minimumHeight(), 4000);
    m_pHistory->SetSpan(static_cast<HistorySpan>(std::clamp(span, 0, 2)));
    connect(m_pHistory, &CHistoryPanel::spanChanged, this, [this] {
        RefreshHistory();
        SaveHistoryChoice();
    });
    connect(m_pSplitter, &QSplitter::splitterMoved, this, [this] {
        m_nHistoryHeight = m_pHistory->height();
        SaveHistoryChoice();
    });
    if (!shown) return;
    // A stored window size was taken with the history shown: it is not grown again. A first
    // start grows the designed window by the history, as far as the screen allows.
    const int height0 = this->height();
    SetHistoryShown(true);
    if (sized && !isMaximized()) resize(width(), std::max(height0, minimumHeight()));
    // The splitter knows its own height once the window is laid out.
    const int wanted = m_nHistoryHeight;
    QTimer::singleShot(0, this, [this, wanted] { SplitForHistory(wanted); });
}

void COrvaneDlg::SplitForHistory(int wanted) {
    // The wanted height, but the panels above stay whole while the history keeps its least.
    const int total = m_pSplitter->height() - m_pSplitter->handleWidth();
    const int whole = m_pClientArea->frameWidth() * 2 + m_clientSize.height();
    const int shown = std::max(m_pHistory->minimumHeight(), std::min(wanted, total - whole));
    m_pSplitter->setSizes({std::max(0, total - shown), shown});
}

void COrvaneDlg::SaveHistoryChoice() const {
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", kMainWindowKey) != ERROR_SUCCESS) return;
    reg.WriteDword("HistoryShown", IsHistoryShown() ? 1u : 0u);
    // A window not shown yet has no heights of its own: the wanted one is kept.
    const int height = m_pHistory->isVisible() ? m_pHistory->height() : m_nHistoryHeight;
    reg.WriteDword("HistoryHeight", static_cast<uint32_t>(height));
    reg.WriteDword("HistorySpan", static_cast<uint32_t>(m_pHistory->Span()));
}

void COrvaneDlg::WatchChosenInstances(CHost& host) {
    // What the host's charts draw; instance 0 is always kept.
    for (const HistoryChart& chart : HistoryCharts()) {
        const int instance = ChosenInstance(host, chart.Instances());
        if (instance <= 0) continue;
        for (ResourceValue value : chart.values) host.WatchHistory(value, instance);
    }
}

void COrvaneDlg::RefreshHistory() {
    if (!IsHistoryShown()) return;
    const time_t now = std::time(nullptr);
    if (CHost* host = m_session.GetHost(m_nSelectedHost)) {
        WatchChosenInstances(*host);
        m_pHistory->ShowHost(*host, &m_session,
                             {host->m_nSelComboCpu, host->m_nSelComboDisk, host->m_nSelComboNet},
                             now);
        return;
    }
    std::vector<const CHost*> hosts;
    for (int row : m_pHostList->SelectedRows()) {
        if (const CHost* host = m_session.GetHost(m_pHostList->GetRowKey(row))) {
            hosts.push_back(host);
        }
    }
    if (hosts.size() >= 2) {
        m_pHistory->ShowHosts(hosts, static_cast<ResourceValue>(m_nDisplayValue), now);
    } else {
        m_pHistory->ShowNothing("Select a host to see the history of its values.");
    }
}
