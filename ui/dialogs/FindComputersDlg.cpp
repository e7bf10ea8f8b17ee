/*
 * Shows the computers a network scanner reports, grouped by domain, in a sortable list, and hands
 * one chosen computer to the AddHost callback. A one-second timer calls Refresh, which rebuilds
 * every row from scratch while keeping the top row, selection and sort. It fills m_rowEntries in
 * step with the rows, so a computer row's key is its index there, while a domain still being
 * searched gets a placeholder row keyed from kPlaceholderKey up. AddToHostList turns the selected
 * row's key back into an entry, and done stops the timer, saves the placement and stops the
 * scanner unless the setting keeps it running.
 */
#include "ui/dialogs/FindComputersDlg.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "nettools/NetworkScanner.h"
#include "ui/controls/ListColumns.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/StringTable.h"
#include "ui/framework/TextConversion.h"
#include "ui/icons/Icons.h"

namespace {

// Placeholders sort after every computer in ascending order.
const QString kLastSortText = QString(QChar(0xFF));

}  // namespace

CFindComputersDlg::CFindComputersDlg(CNetworkScanner& scanner, AddHost addHost, QWidget* parent)
    : CMyDialog(parent), m_scanner(scanner), m_addHost(std::move(addHost)) {
    setWindowTitle("Find Computers");
    resize(kDesignWidth, kDesignHeight);
    // Sets the widget's fixed design geometry and its control id, and returns it as a QWidget*, so
    // callers cast back to the type they created.
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        SetControlId(widget, id);
        return widget;
    };
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    place(frame, kFrame, 8, 8, 695, 318);
    m_pList = static_cast<CMyListCtrl*>(place(new CMyListCtrl(this), kList, 16, 16, 679, 302));
    auto* domainsLabel = place(new QLabel("Domains:", this), kDomainsLabel, 8, 341, 70, 22);
    m_pDomains = static_cast<QLabel*>(place(new QLabel("0", this), kDomainsCount, 80, 341, 60, 22));
    auto* computersLabel = place(new QLabel("Computers:", this), kComputersLabel, 150, 341, 80, 22);
    m_pComputers =
        static_cast<QLabel*>(place(new QLabel("0", this), kComputersCount, 232, 341, 60, 22));
    auto* close =
        static_cast<QPushButton*>(place(new QPushButton("Close", this), kClose, 613, 339, 90, 27));
    close->setAutoDefault(false);
    // The list is created after the frame and sits inside it; lowering the frame keeps it drawn
    // beneath the list.
    frame->lower();

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    // The list may be shorter and narrower, down to the counters and the Close button.
    SetMinimumDesignSize(420, kDesignHeight - 302 + 120);
    Resize().AddControl(frame, 0, 0, 100, 100);
    Resize().AddControl(m_pList, 0, 0, 100, 100);
    for (QWidget* counter : {domainsLabel, static_cast<QWidget*>(m_pDomains), computersLabel,
                             static_cast<QWidget*>(m_pComputers)})
        Resize().AddControl(counter, 0, 100, 0, 0);
    Resize().AddControl(close, 100, 100, 0, 0);
    Resize().Enable(true);

    SetUpListColumns(*m_pList,
                     {{"Computer", 120, CMyListCtrl::COLUMN_TEXT},
                      {"Domain/Workgroup", 140, CMyListCtrl::COLUMN_TEXT},
                      {"System", 170, CMyListCtrl::COLUMN_TEXT},
                      {"Description", 220, CMyListCtrl::COLUMN_TEXT}},
                     ScaleX(), kDescriptionColumn);
    m_pList->SetLastColumnFills(true);
    // Centering comes before RestorePlacement, so a placement restored next takes precedence over
    // it.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestorePlacement(true, true, kPlacementKey);
    m_pList->SetIcons({FoundComputerIcon(0), FoundComputerIcon(1)});
    m_pList->SortBy(kComputerColumn, true);
    m_pList->SetEmptyText(StringTableText(kMsgFindingComputers));

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pList, &CMyListCtrl::rowDoubleClicked, this, [this](int) { AddToHostList(); });
    connect(m_pList, &CMyListCtrl::rowContextMenu, this, &CFindComputersDlg::ShowMenu);
    connect(&m_timer, &QTimer::timeout, this, &CFindComputersDlg::Refresh);
    m_timer.start(1000);
    // Queued so the first rebuild runs as soon as the event loop turns, instead of waiting a full
    // second for the first timer tick.
    QMetaObject::invokeMethod(this, &CFindComputersDlg::Refresh, Qt::QueuedConnection);
}

CFindComputersDlg::~CFindComputersDlg() = default;

int CFindComputersDlg::DomainCount() const {
    return m_pDomains->text().toInt();
}

int CFindComputersDlg::ComputerCount() const {
    return m_pComputers->text().toInt();
}

void CFindComputersDlg::Refresh() {
    // Start runs before State is read, so the hint below reflects the state after starting.
    m_scanner.Start();
    const bool noDaemon = m_scanner.State() == SCAN_NO_DAEMON;
    const QString hint = noDaemon ? QString(NoDaemonText()) : StringTableText(kMsgFindingComputers);
    // Compared first, so the same hint is not reassigned every second.
    if (hint != m_pList->EmptyText()) m_pList->SetEmptyText(hint);

    // Top row and selection are recorded before the rows are deleted, and painting is off until
    // the refill is done, so the rebuild does not show an empty list.
    m_pList->RememberTopRow();
    m_pList->RememberSelection(CMyListCtrl::SELECT_BY_KEY);
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllRows();
    m_rowEntries.clear();
    const std::vector<CNetworkScanner::DomainView> domains = m_scanner.Domains();
    auto append = [this](const QStringList& texts, int image, int key) {
        const int row = m_pList->AppendRow(texts.front());
        for (int c = 1; c < texts.size(); ++c) m_pList->SetItemText(row, c, texts[c]);
        m_pList->SetItemImage(row, image);
        m_pList->SetRowKey(row, key);
        return row;
    };
    int computers = 0;
    for (const auto& domain : domains) {
        const QString name = ToQString(domain.strName);
        if (domain.bSearching) {
            const int row = m_pList->RowCount();
            // The key is row plus kPlaceholderKey, so row 3 gets 65535 + 3 = 65538, which
            // AddToHostList recognizes as a placeholder.
            append({"Searching...", name, QString(), QString()}, 1, row + kPlaceholderKey);
            // Columns 0, 2 and 3 sort last; the domain column keeps the domain name, so the
            // placeholder still sorts among its domain.
            for (int c : {0, 2, 3}) m_pList->SetSortText(row, c, kLastSortText);
            // The empty entry keeps m_rowEntries indexed by row, so later computer rows' keys
            // still match their entries.
            m_rowEntries.emplace_back();
            continue;
        }
        for (const ServerEntry& entry : domain.computers) {
            append({ToQString(entry.strName), name, ToQString(entry.strOS),
                    ToQString(entry.strComment)},
                   0, m_pList->RowCount());
            m_rowEntries.push_back(entry);
            ++computers;
        }
    }
    m_pList->RestoreSelection();
    m_pList->setUpdatesEnabled(true);
    m_pList->RestoreTopRow();
    // The rows arrive in scanner order, so they are re-sorted with the list's current direction.
    m_pList->SortBy(-1, m_pList->SortAscending());
    // Domains still being searched count here, but only real computer rows count as computers.
    m_pDomains->setText(QString::number(domains.size()));
    m_pComputers->setText(QString::number(computers));
}

void CFindComputersDlg::ShowMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* add = menu.addAction("Add To Host List...");
    add->setData(int(ID_ADD_TO_HOST_LIST));
    // Enabled only for exactly one selected row; AddToHostList checks this again for the
    // double-click path.
    add->setEnabled(m_pList->SelectedRows().size() == 1);
    if (menu.exec(globalPos) == add) AddToHostList();
}

void CFindComputersDlg::AddToHostList() {
    const std::vector<int> selected = m_pList->SelectedRows();
    if (selected.size() != 1) return;
    const int key = m_pList->GetRowKey(selected.front());
    // Any key at or above kPlaceholderKey is a domain still being searched, which cannot be added.
    if (key >= kPlaceholderKey) {
        ShowMessage(m_sink, this, kProductName, StringTableText(kMsgDomainBeingSearched),
                    QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // Rejects a key that does not index an entry of the last rebuild.
    if (key < 0 || key >= static_cast<int>(m_rowEntries.size())) return;
    // Copied: the list is rebuilt while the Add Host dialog is open.
    const ServerEntry entry = m_rowEntries[key];
    // Whatever the callback returns is ignored; this window stays open either way.
    if (m_addHost) m_addHost(ToQString(AddHostName(entry, SystemResolves)), this);
}

void CFindComputersDlg::done(int result) {
    // Stopped first, so no rebuild runs while the window is closing.
    m_timer.stop();
    // In the background the scanner keeps the list complete for the next opening.
    if (AppSettings().m_bScanNetworkHosts == 0) m_scanner.Stop();
    SavePlacement(true, true, kPlacementKey);
    CMyDialog::done(result);
}
