/*
 * Builds the shared log-viewer window from a Kind description and runs its queries and deletes.
 * The constructor lays out the controls at design size and sets their resize rules. FinishSetUp,
 * called by the subclass, fills them from the settings and registry. OpenSingle shows a single
 * window and calls Begin, which starts the first query. Rowsets are moved into m_rowsShown, and a
 * timer tells the list about them in batches, while ShownRows lets the list read those rows
 * lazily. m_bClosing and m_bDeleting keep a closed window alive until its running query or delete
 * ends; that end then deletes it.
 */
#include "ui/logview/LogViewerDlg.h"

#include <QDateEdit>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "app/LogViews.h"
#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "logging/LogLevel.h"
#include "ui/controls/DataSourceCombo.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"
#include "ui/dialogs/SaveListAs.h"

namespace {

// The address that means no address filter. NoRowsText compares the filter with it, and
// FinishSetUp adds it to the history when it is missing.
constexpr const char* kAnyAddress = "*.*.*.*";
// The least designed width that holds the Display group's rows, and the least list height.
constexpr int kLeastWidth = 693;
constexpr int kLeastListHeight = 120;
// How often the list takes the rows received meanwhile.
constexpr int kShowIntervalMs = 100;
constexpr const char* kAddressHistory = "IP Address";
constexpr const char* kNoDataSources =
    "There are no ODBC data sources setup on this system.\nSee the settings for more information.";
constexpr const char* kNoRows = "There are no log entries between the specified dates.";

// A function-local static, so the default sink exists on first use. Each window's constructor
// reads it.
MessageSink& DefaultSink() {
    static MessageSink sink;
    return sink;
}

// The locale's short date ("%x") of a picker's day.
std::string ShortDate(const QDateTime& when) {
    const time_t time = static_cast<time_t>(when.toSecsSinceEpoch());
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[64];
    // strftime gives 0 when the text does not fit the 64 bytes, and the date is then empty.
    return std::strftime(text, sizeof text, "%x", &local) ? text : "";
}

// A printf text with its "%s" filled in order.
QString FillIn(const char* format, const QStringList& values) {
    QString text = QString::fromUtf8(format);
    for (const QString& value : values) {
        // Each pass fills the first %s still in the text, so values go in order. Values beyond the
        // last %s are ignored, and a %s with no value left stays as it is.
        const qsizetype at = text.indexOf("%s");
        if (at < 0) break;
        text.replace(at, 2, value);
    }
    return text;
}

QString RowCountText(int rows) {
    // QLocale groups the digits, so 12345 reads "12,345 rows" in an English locale.
    return rows == 1 ? QString("1 row") : QString("%1 rows").arg(QLocale().toString(rows));
}

QDateEdit* MakePicker(QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setMinimumDateTime(QDateTime(QDate(1970, 1, 1), QTime(1, 1, 1)));
    picker->setMaximumDateTime(QDateTime(QDate(2038, 1, 1), QTime(1, 1, 1)));
    return picker;
}

}  // namespace

// The list's view of the rows received: a row's texts are made when the list first asks for
// them, so a hundred thousand rows cost their fetching and little more.
class CLogViewerDlg::ShownRows : public CMyListCtrl::RowSource {
public:
    explicit ShownRows(const CLogViewerDlg& window) : m_window(window) {}

    QString Text(int row, int column) const override {
        // A row is asked for column after column: its texts are made once.
        if (row != m_cachedRow) {
            m_cachedTexts.clear();
            for (const std::string& text : LogDisplayRow(*m_window.m_kind.table, At(row))) {
                m_cachedTexts << QString::fromStdString(text);
            }
            m_cachedRow = row;
        }
        // The cache survives until another row is asked for or Forget sets m_cachedRow to -1,
        // which matches no row. A column past the row's texts gives an empty string.
        return column < m_cachedTexts.size() ? m_cachedTexts[column] : QString();
    }
    int Image(int row) const override { return m_window.RowImage(At(row)); }
    int64_t Number(int row, int column) const override {
        return m_window.RowNumber(At(row), column);
    }
    // The rows were replaced.
    void Forget() { m_cachedRow = -1; }

private:
    // There is no bounds check: the list must ask only for rows below its RowCount, which
    // ShowPendingRows keeps at or under m_rowsShown.size().
    const OdbcTextRow& At(int row) const {
        return m_window.m_rowsShown[static_cast<std::size_t>(row)];
    }

    const CLogViewerDlg& m_window;
    mutable int m_cachedRow = -1;
    mutable QStringList m_cachedTexts;
};

void CLogViewerDlg::SetDefaultMessageSink(MessageSink sink) {
    DefaultSink() = std::move(sink);
}

CLogViewerDlg::CLogViewerDlg(const Kind& kind, QWidget* parent)
    : CMyDialog(parent), m_kind(kind), m_sink(DefaultSink()) {
    setWindowTitle(kind.caption);
    // A window of its own beside the main window, not a modal dialog over it.
    setModal(false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    const int w = kind.designWidth;
    const int h = kind.designHeight;
    resize(w, h);
    auto place = [this](QWidget* widget, int id, int x, int y, int width, int height) {
        widget->setGeometry(x, y, width, height);
        // id 0 leaves the widget without a control id, as the labels, status and list area are
        // placed.
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    auto label = [&](const char* text, int x, int y, int width) {
        auto* l = new CElidedLabel(this);
        l->SetText(text);
        place(l, 0, x, y + 2, width, 22);
        return l;
    };

    const bool level = kind.levelId > 0;
    // The Display group is 34 pixels taller when a Level detail row goes below the address row.
    const int displayHeight = level ? 130 : 96;
    m_pDisplay = static_cast<QGroupBox*>(
        place(new QGroupBox("Display", this), kDisplayGroup, 8, 6, w - 16, displayHeight));
    // The right-hand buttons end 20 pixels inside the window's edge, 12 inside the group's. For
    // example, width 693 gives 693 - 8 - 12 - 90 = 583.
    const int buttonX = w - 8 - 12 - 90;
    label("Data source:", 20, 28, 80);
    m_pDataSource = static_cast<CElidedDropDown*>(
        place(new CElidedDropDown(this), kind.dataSourceId, 104, 28, buttonX - 10 - 104, 24));
    m_pRefresh = static_cast<QPushButton*>(
        place(new QPushButton("Refresh", this), kind.refreshId, buttonX, 27, 90, 27));
    label("From:", 20, 62, 40);
    m_pFrom = static_cast<QDateEdit*>(place(MakePicker(this), kind.fromId, 64, 62, 120, 24));
    label("to:", 192, 62, 22);
    m_pTo = static_cast<QDateEdit*>(place(MakePicker(this), kind.toId, 216, 62, 120, 24));
    label("IP Address:", 348, 62, 74);
    m_pAddress = static_cast<CMyComboBox*>(
        place(new CMyComboBox(this), kind.addressId, 424, 62, std::min(150, buttonX - 434), 24));
    m_pAddress->setEditable(true);
    m_pDelete = static_cast<QPushButton*>(
        place(new QPushButton("Delete...", this), kind.deleteId, buttonX, 61, 90, 27));
    if (level) {
        label("Level detail:", 20, 96, 80);
        m_pLevel =
            static_cast<QComboBox*>(place(new QComboBox(this), kind.levelId, 104, 96, 120, 24));
        // CurrentFilter and FinishSetUp treat the current index as the level, so the items are
        // added in level order.
        for (int l = LOG_ERROR; l <= LOG_DEBUG; ++l) m_pLevel->addItem(LogLevelShortName(l));
    }

    const int eventsTop = 6 + displayHeight + 6;
    // 44 pixels are kept below the events group for Save As, the status and Close. With 693 by 543
    // and a level row, eventsTop is 142 and eventsHeight 357.
    const int eventsHeight = h - eventsTop - 44;
    m_pEvents = static_cast<QGroupBox*>(place(new QGroupBox(kind.eventsTitle, this), kEventsGroup,
                                              8, eventsTop, w - 16, eventsHeight));
    // 12 pixels in from each side of the group and 22 below its top for the title. With the
    // numbers above, the list is 653 by 323 at y 164.
    const QRect listRect(20, eventsTop + 22, w - 40, eventsHeight - 34);
    m_pList = new CMyListCtrl(this);
    m_pShownRows = std::make_unique<ShownRows>(*this);
    m_pList->SetRowSource(m_pShownRows.get());
    QWidget* listArea = m_pList;
    if (kind.pages) {
        m_pPages = new QTabWidget(this);
        m_pPages->setDocumentMode(true);
        m_pPages->addTab(m_pList, "List");
        listArea = m_pPages;
    }
    place(listArea, 0, listRect.x(), listRect.y(), listRect.width(), listRect.height());
    // The id goes on the list itself, even when the tab widget is what is placed.
    SetControlId(m_pList, kind.listId);

    m_pSaveAs = static_cast<QPushButton*>(
        place(new QPushButton("Save As...", this), kSaveAsButton, 8, h - 35, 90, 27));
    m_pStatus = new CElidedLabel(this);
    place(m_pStatus, 0, 106, h - 33, w - 212, 22);
    m_pClose = static_cast<QPushButton*>(
        place(new QPushButton("Close", this), kCloseButton, w - 98, h - 35, 90, 27));
    // Return in a combo or the list must not close the window or start a query.
    for (QPushButton* button : {m_pRefresh, m_pDelete, m_pSaveAs, m_pClose}) {
        button->setAutoDefault(false);
    }
    // Lowered so the frames never paint over the controls they surround.
    m_pDisplay->lower();
    m_pEvents->lower();

    InitDialog();
    SetDesignSize(w, h);
    // The list may be shorter, so the buttons below it stay on a small screen; the top row
    // keeps its width.
    SetMinimumDesignSize(std::min(w, kLeastWidth), h - listRect.height() + kLeastListHeight);
    Resize().AddControl(m_pDisplay, 0, 0, 100, 0);
    Resize().AddControl(m_pDataSource, 0, 0, 100, 0);
    Resize().AddControl(m_pRefresh, 100, 0, 0, 0);
    Resize().AddControl(m_pDelete, 100, 0, 0, 0);
    Resize().AddControl(m_pEvents, 0, 0, 100, 100);
    Resize().AddControl(listArea, 0, 0, 100, 100);
    Resize().AddControl(m_pSaveAs, 0, 100, 0, 0);
    Resize().AddControl(m_pStatus, 0, 100, 100, 0);
    Resize().AddControl(m_pClose, 100, 100, 0, 0);
    Resize().Enable(true);

    m_pShowTimer = new QTimer(this);
    // Single-shot and started only when idle, so the list hears of new rows at most once per
    // interval, however fast the rowsets arrive.
    m_pShowTimer->setSingleShot(true);
    m_pShowTimer->setInterval(kShowIntervalMs);
    connect(m_pShowTimer, &QTimer::timeout, this, &CLogViewerDlg::ShowPendingRows);

    connect(m_pRefresh, &QPushButton::clicked, this, [this] {
        // The same button is Refresh or Cancel, depending on whether a query runs.
        if (IsQuerying()) {
            CancelQuery();
        } else {
            Refresh();
        }
    });
    connect(m_pDelete, &QPushButton::clicked, this, &CLogViewerDlg::DeleteRange);
    connect(m_pSaveAs, &QPushButton::clicked, this, &CLogViewerDlg::SaveAs);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);
}

CLogViewerDlg::~CLogViewerDlg() {
    // The list goes after this object's members: it must not reach the rows.
    m_pList->SetRowSource(nullptr);
}

int CLogViewerDlg::RowImage(const OdbcTextRow&) const {
    return -1;
}

int CLogViewerDlg::TimeColumnWidth(int designWidth, bool icon) const {
    int widest = 0;
    // A long weekday and month name of the locale, at two-digit day and hour.
    for (const char* stored :
         {"2026-09-30 23:59:59", "2026-12-31 23:59:59", "2026-05-27 23:59:59"}) {
        widest = std::max(widest, m_pList->fontMetrics().horizontalAdvance(
                                      QString::fromStdString(FormatStoredTime(stored))));
    }
    const int padding = 2 * m_pList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    const int needed = widest + padding + (icon ? m_pList->iconSize().width() + 6 : 0);
    // The scaled design width wins when it is larger. For example, text 150 wide with padding 20
    // and a 16-pixel icon plus 6 needs 192, which beats a design width of 175 at scale 1.
    return std::max(static_cast<int>(designWidth * ScaleX()), needed);
}

void CLogViewerDlg::FinishSetUp() {
    if (m_pPages) {
        // The list's size inside its page, which a hidden tab widget works out only when
        // shown: the columns' growth starts from the list's width.
        const int bar = m_pPages->tabBar()->sizeHint().height();
        m_pList->setGeometry(0, 0, m_pPages->width() - 4, m_pPages->height() - bar - 4);
    }
    m_pList->header()->setSectionsMovable(true);
    m_pList->SetGridLines(AppSettings().m_bGridLines != 0);
    SetUpColumns();
    RestorePlacement(true, true, m_kind.key);
    if (m_kind.rememberColumns) m_pList->LoadColumnWidths("ColumnWidth", m_kind.key);
    // Descending on column 0, the newest-first order the rows arrive in, so OnFinished sorts again
    // only when the user changed it.
    m_pList->SortBy(0, false);

    if (m_pLevel) {
        // A stored level outside the list is clamped, so a level above LOG_DEBUG selects the last
        // item.
        m_pLevel->setCurrentIndex(std::clamp(AppSettings().m_nLoggingLevel.load(),
                                             static_cast<int32_t>(LOG_ERROR),
                                             static_cast<int32_t>(LOG_DEBUG)));
    }

    const QDateTime now = QDateTime::currentDateTime();
    CRegistry reg;
    // Stays 0 when nothing is stored or the key cannot be opened, and From then starts at the
    // current time, like To.
    uint32_t from = 0;
    if (reg.Create(HKEY_CURRENT_USER, "%s", m_kind.key) == ERROR_SUCCESS) {
        reg.ReadDword("DateTimeFrom", from, 0);
    }
    m_pFrom->setDateTime(from ? QDateTime::fromSecsSinceEpoch(from) : now);
    m_pTo->setDateTime(now);

    std::vector<OdbcDataSource> sources;
    // On failure m_sources stays empty, and Begin then reports that there are no data sources.
    if (ListDataSources(sources).Ok()) m_sources = std::move(sources);
    FillDataSourceCombo(*m_pDataSource, m_sources, OwnDataSource());

    m_pAddress->LoadHistory(kAddressHistory, m_kind.key);
    int any = m_pAddress->findText(kAnyAddress);
    // Added only when the loaded history lacks it, so it is listed once.
    if (any < 0) any = m_pAddress->AddItem(kAnyAddress, 0);
    m_pAddress->setCurrentIndex(any);
    ShowStatus();
}

CLogViewerDlg* CLogViewerDlg::OpenSingle(QPointer<CLogViewerDlg>& window,
                                         const std::function<CLogViewerDlg*()>& make) {
    // A closing window is not reused. The new one takes its place in the pointer while the old one
    // waits for its query or delete to end.
    if (window && !window->IsClosing()) {
        if (window->isMinimized()) window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    window = make();
    window->show();
    // Begin runs after show, so its message boxes come up over a visible window.
    window->Begin();
    return window;
}

void CLogViewerDlg::Begin() {
    if (m_sources.empty()) {
        Message(kNoDataSources, QMessageBox::Critical);
        close();
        return;
    }
    if (OwnLogEnabled()) {
        Refresh();
    } else {
        Message(m_kind.disabledText, QMessageBox::Information);
    }
}

QMessageBox::StandardButton CLogViewerDlg::Message(const QString& text, QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons) {
    return ShowMessage(m_sink, this, kProductName, text, icon, buttons);
}

std::string CLogViewerDlg::SelectedDataSource() const {
    const QVariant data = m_pDataSource->currentData();
    // The combo's item data is an index into m_sources. An item without data, or with an index out
    // of range, gives an empty name.
    const int index = data.isValid() ? data.toInt() : -1;
    if (index < 0 || index >= static_cast<int>(m_sources.size())) return {};
    return m_sources[static_cast<std::size_t>(index)].name;
}

QString CLogViewerDlg::NoRowsText(const LogFilter& filter, bool hasLevel) {
    QStringList narrowing, widest;
    // Each filter narrower than the widest adds a clause naming it and its widest choice. With an
    // address and a level below LOG_DEBUG, both appear, joined by "and".
    if (filter.address != kAnyAddress) {
        narrowing << QString("IP Address '%1'").arg(QString::fromStdString(filter.address));
        widest << QString("IP Address %1").arg(kAnyAddress);
    }
    if (hasLevel && filter.level < LOG_DEBUG) {
        narrowing << QString("Level detail %1").arg(LogLevelShortName(filter.level));
        widest << QString("Level detail %1").arg(LogLevelShortName(LOG_DEBUG));
    }
    if (narrowing.isEmpty()) return kNoRows;
    return QString(
               "No log entries between the specified dates match the filter %1.\n\nTo see "
               "every entry of these dates, choose %2 and press Refresh.")
        .arg(narrowing.join(" and "), widest.join(" and "));
}

LogFilter CLogViewerDlg::CurrentFilter() const {
    LogFilter filter;
    filter.dataSource = SelectedDataSource();
    filter.from = static_cast<time_t>(m_pFrom->dateTime().toSecsSinceEpoch());
    filter.to = static_cast<time_t>(m_pTo->dateTime().toSecsSinceEpoch());
    filter.address = m_pAddress->currentText().toStdString();
    // Without a level box, every level up to LOG_DEBUG is asked for.
    filter.level = m_pLevel ? m_pLevel->currentIndex() : LOG_DEBUG;
    return filter;
}

void CLogViewerDlg::SetControlsEnabled(bool on) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_pDataSource, m_pFrom, m_pTo, m_pAddress, m_pLevel, m_pDelete, m_pRefresh}) {
        if (control) control->setEnabled(on);
    }
}

void CLogViewerDlg::Refresh() {
    // Ignored while a query or delete runs or the window closes, so a second query never starts
    // over the first.
    if (IsQuerying() || m_bDeleting || m_bClosing) return;
    m_bCancelled = false;
    SetControlsEnabled(false);
    // The one button that stays usable: it cancels the query.
    m_pRefresh->setText("Cancel");
    m_pRefresh->setEnabled(true);
    CLogQueryThread::Handlers handlers;
    handlers.started = [this] { OnStarted(); };
    handlers.rowset = [this](std::vector<OdbcTextRow>&& rows) { OnRowset(std::move(rows)); };
    handlers.finished = [this](const LogStreamResult& result) { OnFinished(result); };
    m_query.Start(*m_kind.table, CurrentFilter(), std::move(handlers));
    ShowStatus();
}

void CLogViewerDlg::CancelQuery() {
    if (!IsQuerying()) return;
    // Set here so the status reads "Cancelling..." at once. OnFinished then takes the final value
    // from the result.
    m_bCancelled = true;
    m_query.Cancel();
    // Disabled until the finished call, so another press cannot start a query before the old one
    // reports its end.
    m_pRefresh->setEnabled(false);
    ShowStatus();
}

void CLogViewerDlg::OnStarted() {
    // The previous rows stay visible until the thread's started call arrives, and only then are
    // they dropped.
    m_pList->SetEmptyText(RetrievingText());
    ClearRows();
    ShowStatus();
}

void CLogViewerDlg::ClearRows() {
    m_pShowTimer->stop();
    m_pList->DeleteAllRows();
    // The list is emptied before m_rowsShown, so its row count never exceeds the source's.
    m_rowsShown.clear();
    m_pShownRows->Forget();
}

void CLogViewerDlg::OnRowset(std::vector<OdbcTextRow>&& rows) {
    if (m_bClosing) return;
    const bool first = m_rowsShown.empty();
    // The rows join m_rowsShown at once, but the list learns of them only in ShowPendingRows.
    m_rowsShown.insert(m_rowsShown.end(), std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
    // The first rows at once, so the user sees the newest without waiting.
    if (first) {
        ShowPendingRows();
    } else if (!m_pShowTimer->isActive()) {
        m_pShowTimer->start();
    }
}

void CLogViewerDlg::ShowPendingRows() {
    m_pShowTimer->stop();
    // The rows received that the list has not yet been told of. For example, 2500 received and
    // 2000 shown gives 500.
    const int pending = static_cast<int>(m_rowsShown.size()) - m_pList->RowCount();
    if (pending <= 0) return;
    m_pList->SourceRowsAppended(pending);
    ShowStatus();
}

void CLogViewerDlg::OnFinished(const LogStreamResult& result) {
    if (m_bClosing) {
        // The window closed during the query, and done left its deletion to this call.
        if (!m_bDeleting) deleteLater();
        return;
    }
    m_bCancelled = result.cancelled;
    // Rows still waiting for the timer are shown before the result is judged, so RowCount includes
    // them.
    if (result.ok) ShowPendingRows();
    if (!result.ok) {
        m_pList->SetEmptyText({});
        ClearRows();
        Message(QString::fromStdString(result.error), QMessageBox::Critical);
    } else if (m_pList->RowCount() == 0 && !result.cancelled) {
        m_pList->SetEmptyText({});
        ClearRows();
        Message(NoRowsText(CurrentFilter(), m_pLevel != nullptr), QMessageBox::Information);
    } else {
        m_pAddress->SaveHistory(kAddressHistory, m_kind.key);
        // The rows came newest first; any other order is the user's and is applied again.
        if (m_pList->SortColumn() != 0 || m_pList->SortAscending()) m_pList->SortBy(-1, false);
    }
    if (m_bClosing) return;  // closed while a message was shown
    m_pRefresh->setText("Refresh");
    SetControlsEnabled(true);
    ShowStatus();
    emit queryFinished();
}

void CLogViewerDlg::ShowStatus() {
    const int rows = m_pList->RowCount();
    QString text;
    // Cancelling, retrieving with the count so far, cancelled with the rows kept, or just the
    // count. The text is empty when idle with no rows.
    if (IsQuerying()) {
        text = m_bCancelled ? QString("Cancelling...")
                            : QString("Retrieving: %1 so far").arg(RowCountText(rows));
    } else if (m_bCancelled) {
        text = QString("Cancelled: showing %1").arg(RowCountText(rows));
    } else if (rows > 0) {
        text = RowCountText(rows);
    }
    m_pStatus->SetText(text);
}

void CLogViewerDlg::DeleteRange() {
    if (IsQuerying() || m_bDeleting) return;
    const LogFilter filter = CurrentFilter();
    // The question's three %s take the From date, the To date and the data source, in that order.
    const QString question =
        FillIn(m_kind.deleteQuestion, {QString::fromStdString(ShortDate(m_pFrom->dateTime())),
                                       QString::fromStdString(ShortDate(m_pTo->dateTime())),
                                       QString::fromStdString(filter.dataSource)});
    if (Message(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes) {
        return;
    }
    SetControlsEnabled(false);
    m_bDeleting = true;
    // In the background, so a data source that does not answer cannot freeze the window; a
    // window closed meanwhile goes once the delete is over.
    LogQueryResult result;
    // The local loop keeps the window answering events while the delete runs. The callback fills
    // result and quits the loop, so result and wait are still in scope when it runs. While
    // m_bDeleting is set, Refresh and another delete are ignored, and done leaves the deletion to
    // this method.
    QEventLoop wait;
    m_delete.Start<LogQueryResult>(
        this,
        [table = m_kind.table, filter](const CancelToken&) {
            return DeleteLogRange(*table, filter);
        },
        [&](LogQueryResult deleted) {
            result = std::move(deleted);
            wait.quit();
        });
    wait.exec();
    m_bDeleting = false;
    // Closed while the delete ran: done left the deletion to this point.
    if (m_bClosing) {
        deleteLater();
        return;
    }
    // The list is emptied whether or not the delete succeeded; a new Refresh shows what remains.
    m_pList->SetEmptyText({});
    ClearRows();
    m_bCancelled = false;
    ShowStatus();
    if (!result.ok) Message(QString::fromStdString(result.error), QMessageBox::Critical);
    SetControlsEnabled(true);
    emit queryFinished();
}

void CLogViewerDlg::SaveAs() {
    SaveListAs(this, *m_pList);
}

int CLogViewerDlg::AddPage(QWidget* page, const QString& title) {
    // -1 when the Kind has no pages.
    return m_pPages ? m_pPages->addTab(page, title) : -1;
}

void CLogViewerDlg::SaveRemembered() {
    SavePlacement(true, true, m_kind.key);
    if (m_kind.rememberColumns) m_pList->SaveColumnWidths("ColumnWidth", m_kind.key);
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", m_kind.key) == ERROR_SUCCESS) {
        // Stored as seconds since the epoch and read back by FinishSetUp, where 0 means nothing
        // was saved.
        reg.WriteDword("DateTimeFrom",
                       static_cast<uint32_t>(m_pFrom->dateTime().toSecsSinceEpoch()));
    }
}

void CLogViewerDlg::done(int result) {
    // A second call, while the window waits for its query or delete to end, does nothing.
    if (m_bClosing) return;
    // Saved first, while the controls still hold the user's choices. m_bClosing is set before
    // CancelQuery, so rowsets that are still queued are dropped.
    SaveRemembered();
    m_bClosing = true;
    CancelQuery();
    CMyDialog::done(result);
    // A running query or delete ends first; its end deletes the window.
    if (!IsQuerying() && !m_bDeleting) deleteLater();
}
