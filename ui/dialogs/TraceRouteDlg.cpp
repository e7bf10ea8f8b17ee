/*
 * Shows one traceroute as a live table. The constructor lays out the window and starts a
 * CTraceRoute whose worker callbacks are queued back to the dialog. Each queued event either
 * rebuilds the table from the trace's hop snapshot, reports an unresolvable target, or signals the
 * end. A generation counter, bumped by every stop and start, tags each event so those of a
 * replaced trace are ignored. Closing by any path runs done(), which stops the trace and saves the
 * placement.
 */
#include "ui/dialogs/TraceRouteDlg.h"

#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "config/ProductInfo.h"
#include "rules/Host.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/ListColumns.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/StringTable.h"

CTraceRouteDlg::CTraceRouteDlg(const QString& target, QWidget* parent)
    : CMyDialog(parent), m_strTarget(target) {
    resize(kDesignWidth, kDesignHeight);
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    place(frame, kFrame, 8, 8, 583, 332);
    // The place lambda returns QWidget*, hence the casts back to each control's own type.
    m_pList = static_cast<CMyListCtrl*>(place(new CMyListCtrl(this), kList, 16, 16, 567, 316));
    m_pProblem = static_cast<CElidedLabel*>(place(new CElidedLabel(this), 0, 8, 352, 390, 22));
    auto* refresh = static_cast<QPushButton*>(
        place(new QPushButton("Refresh", this), kRefresh, 405, 350, 90, 27));
    auto* close =
        static_cast<QPushButton*>(place(new QPushButton("Close", this), kClose, 501, 350, 90, 27));
    refresh->setAutoDefault(false);
    close->setAutoDefault(false);
    frame->lower();

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    // The list may be shorter.
    SetMinimumDesignSize(kDesignWidth, kDesignHeight - 316 + 120);
    Resize().AddControl(frame, 0, 0, 100, 100);
    Resize().AddControl(m_pList, 0, 0, 100, 100);
    Resize().AddControl(m_pProblem, 0, 100, 100, 0);
    Resize().AddControl(refresh, 100, 100, 0, 0);
    Resize().AddControl(close, 100, 100, 0, 0);
    Resize().Enable(true);

    SetUpListColumns(*m_pList,
                     {{"Hop", 62, CMyListCtrl::COLUMN_NUMBER},
                      {"Host Name", 170, CMyListCtrl::COLUMN_TEXT},
                      {"IP Address", 120, CMyListCtrl::COLUMN_TEXT},
                      {"Min", 62, CMyListCtrl::COLUMN_NUMBER, Qt::AlignRight},
                      {"Avg", 62, CMyListCtrl::COLUMN_NUMBER, Qt::AlignRight},
                      {"Max", 62, CMyListCtrl::COLUMN_NUMBER, Qt::AlignRight}},
                     ScaleX(), kNameColumn);
    // Centred on the screen unless a stored placement says otherwise.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestorePlacement(true, true, kPlacementKey);
    m_pList->SortBy(kHopColumn, true);
    // Shown while the list has no rows, that is until the first hop arrives.
    m_pList->SetEmptyText(StringTableText(kMsgResolvingAddress));
    setWindowTitle(QString("Trace Route [%1]").arg(m_strTarget));

    connect(refresh, &QPushButton::clicked, this, &CTraceRouteDlg::OnRefresh);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    StartTrace();
}

CTraceRouteDlg::~CTraceRouteDlg() {
    StopTrace();
}

void ShowTraceRoute(const CHost* host, QWidget* parent) {
    if (!host) return;
    std::string target = host->GetAddress();
    if (target.empty()) target = host->GetHost();
    CTraceRouteDlg dialog(QString::fromStdString(target), parent);
    dialog.exec();
}

QString CTraceRouteDlg::ProblemText() const {
    return m_pProblem->text();
}

// Events already queued by the old trace carry its generation and are dropped.
void CTraceRouteDlg::StopTrace() {
    ++m_nGeneration;
    // m_pTrace is disposed but kept, so OnTraceEvent() and RebuildList() can still rely on it
    // being non-null.
    if (m_pTrace) m_pTrace->Dispose();
}

void CTraceRouteDlg::StartTrace() {
    // The new generation is captured by value, so each callback carries the generation current
    // when its trace started.
    const unsigned generation = ++m_nGeneration;
    m_pTrace = std::make_unique<CTraceRoute>();
    // Worker threads only queue the event: Dispose() on this thread may be waiting for them.
    m_pTrace->Start(m_strTarget.toStdString(), [this, generation](TraceEvent event, unsigned ttl) {
        QMetaObject::invokeMethod(
            this, [this, generation, event, ttl] { OnTraceEvent(generation, event, ttl); },
            Qt::QueuedConnection);
    });
}

void CTraceRouteDlg::OnRefresh() {
    // The old rows stay until the new trace's first hop arrives.
    StopTrace();
    StartTrace();
}

void CTraceRouteDlg::OnTraceEvent(unsigned generation, int event, unsigned) {
    if (generation != m_nGeneration || !m_pTrace) return;
    switch (event) {
        // The trace is stopped before the modal box so no later event of it is processed while the
        // box runs; reject() then closes the dialog.
        case TRACE_TARGET_UNRESOLVED: {
            StopTrace();
            QString text = StringTableText(kMsgResolveFailed);
            text.replace("%s", m_strTarget);
            QMessageBox box(QMessageBox::Critical, kProductName, text, QMessageBox::Ok, this);
            box.exec();
            reject();
            return;
        }
        // Only emits traceEnded(); the list is left as it is.
        case TRACE_ENDED:
            emit traceEnded();
            return;
        default:
            RebuildList();
            return;
    }
}

void CTraceRouteDlg::RebuildList() {
    const std::vector<TraceHop> hops = m_pTrace->Hops();
    const QString problem = QString::fromStdString(m_pTrace->Problem());
    if (problem != m_pProblem->text()) m_pProblem->SetText(problem);

    // Top row and selection are remembered before the rows are deleted; selection by key follows
    // the hop index set with SetRowKey(), so a selected hop stays selected across rebuilds.
    m_pList->RememberTopRow();
    m_pList->RememberSelection(CMyListCtrl::SELECT_BY_KEY);
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllRows();
    for (std::size_t i = 0; i < hops.size(); ++i) {
        const TraceHop& hop = hops[i];
        // Hops are numbered from 1: index 0 shows as "1" and sorts as 1.
        const int row = m_pList->AppendRow(QString::number(i + 1));
        m_pList->SetSortNumber(row, kHopColumn, static_cast<int64_t>(i + 1));
        m_pList->SetItemText(row, kNameColumn, QString::fromStdString(hop.strName));
        m_pList->SetItemText(row, kAddressColumn, QString::fromStdString(hop.strAddress));
        // A hop with a non-zero error shows "*" in all three time columns and sorts as 0;
        // otherwise a time of 12 shows as "12 ms".
        const bool failed = hop.dwError != 0;
        const uint32_t times[] = {hop.nMin, hop.nAvg, hop.nMax};
        for (int k = 0; k < 3; ++k) {
            m_pList->SetItemText(row, kMinColumn + k,
                                 failed ? QString("*") : QString("%1 ms").arg(times[k]));
            m_pList->SetSortNumber(row, kMinColumn + k, failed ? 0 : times[k]);
        }
        // Why a hop failed, for the row's stars.
        if (failed)
            m_pList->SetItemToolTip(row, kAddressColumn, QString::fromStdString(hop.strError));
        m_pList->SetRowKey(row, static_cast<int>(i));
    }
    m_pList->RestoreSelection();
    m_pList->setUpdatesEnabled(true);
    m_pList->RestoreTopRow();
    // Sorts again once all rows are in, keeping the current direction.
    m_pList->SortBy(-1, m_pList->SortAscending());
}

void CTraceRouteDlg::done(int result) {
    // accept() and reject() both end here, so every way of closing stops the trace and saves the
    // placement.
    StopTrace();
    SavePlacement(true, true, kPlacementKey);
    CMyDialog::done(result);
}
