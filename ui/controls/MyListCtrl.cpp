#include "ui/controls/MyListCtrl.h"

#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>
#include <cstdlib>

#include "config/Registry.h"

// A row with its sort keys, one slot per column, and its key.
class CMyListCtrl::Row : public QTreeWidgetItem {
public:
    Row() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}

    struct SortKey {
        QString text;  // case-folded, at most 255 characters
        int64_t number = 0;
    };

    SortKey& Key(int column) {
        if (column >= static_cast<int>(m_keys.size())) m_keys.resize(column + 1);
        return m_keys[column];
    }
    const SortKey* FindKey(int column) const {
        return column < static_cast<int>(m_keys.size()) ? &m_keys[column] : nullptr;
    }
    void InsertKeyColumn(int column) {
        if (column < static_cast<int>(m_keys.size()))
            m_keys.insert(m_keys.begin() + column, SortKey{});
    }

    uint32_t m_key = 0;
    QString m_name;  // empty: the first column's text

    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* list = static_cast<const CMyListCtrl*>(treeWidget());
        if (!list) return false;
        const int column = list->m_nSortColumn;
        const SortKey* mine = FindKey(column);
        const SortKey* theirs = static_cast<const Row&>(other).FindKey(column);
        static const SortKey kNone;
        if (!mine) mine = &kNone;
        if (!theirs) theirs = &kNone;
        switch (list->ColumnType(column)) {
            case COLUMN_TEXT:
                return QString::localeAwareCompare(mine->text, theirs->text) < 0;
            case COLUMN_NUMBER:
                return mine->number < theirs->number;
            default:
                return false;
        }
    }

    QVariant data(int column, int role) const override {
        if (role == Qt::TextAlignmentRole) {
            const auto* list = static_cast<const CMyListCtrl*>(treeWidget());
            if (list && column >= 0 && column < list->ColumnCount()) {
                return QVariant::fromValue(list->m_align[column] | Qt::AlignVCenter);
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    std::vector<SortKey> m_keys;
};

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setMinimumSectionSize(0);  // dialogs may narrow a column to nothing
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setSortIndicator(-1, Qt::AscendingOrder);
    head->viewport()->installEventFilter(this);
    connect(head, &QHeaderView::sectionClicked, this, &CMyListCtrl::OnHeaderClicked);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit rowsSelectionChanged(); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit rowDoubleClicked(indexOfTopLevelItem(item)); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit rowContextMenu(viewport()->mapToGlobal(pos)); });
}

CMyListCtrl::~CMyListCtrl() {
    header()->viewport()->removeEventFilter(this);
}

int CMyListCtrl::InsertColumn(int index, const QString& title, int width, Qt::Alignment align) {
    const int count = ColumnCount();
    if (index < 0 || index > count) index = count;
    // The tree model appends columns; the columns from index on move one place right here.
    setColumnCount(count + 1);
    for (int c = count; c > index; --c) header()->resizeSection(c, header()->sectionSize(c - 1));
    for (int i = 0; i < RowCount(); ++i) {
        Row* row = RowAt(i);
        for (int c = count; c > index; --c) row->setText(c, row->text(c - 1));
        row->setText(index, QString());
        row->InsertKeyColumn(index);
    }
    m_titles.insert(m_titles.begin() + index, title);
    m_align.insert(m_align.begin() + index, align & Qt::AlignHorizontal_Mask);
    if (index < static_cast<int>(m_types.size())) {
        m_types.insert(m_types.begin() + index, -1);
        m_initialWidths.insert(m_initialWidths.begin() + index, width);
        m_growth.insert(m_growth.begin() + index, -1.0f);
    }
    if (m_nSortColumn >= index) ++m_nSortColumn;
    for (int c = index; c <= count; ++c) {
        headerItem()->setText(c, m_titles[c]);
        headerItem()->setTextAlignment(c, m_align[c] | Qt::AlignVCenter);
    }
    header()->resizeSection(index, width);
    return index;
}

void CMyListCtrl::SetColumnTypes(const std::vector<int>& types) {
    const int count = ColumnCount();
    m_types.assign(count, -1);
    for (int i = 0; i < count && i < static_cast<int>(types.size()); ++i) m_types[i] = types[i];
    m_initialWidths.resize(count);
    for (int i = 0; i < count; ++i) m_initialWidths[i] = columnWidth(i);
    m_growth.assign(count, -1.0f);
    m_nInitialClientWidth = ClientWidth();
}

void CMyListCtrl::SetColumnGrowth(int column, float percent) {
    if (column >= 0 && column < static_cast<int>(m_growth.size())) m_growth[column] = percent;
}

void CMyListCtrl::SetLastColumnFills(bool on) {
    header()->setStretchLastSection(on);
}

void CMyListCtrl::SetEmptyText(const QString& text) {
    m_strEmptyText = text;
    viewport()->update();
}

void CMyListCtrl::SetIcons(const std::vector<QIcon>& icons) {
    m_icons = icons;
}

int CMyListCtrl::ColumnType(int column) const {
    if (column < 0 || column >= static_cast<int>(m_types.size())) return -1;
    return m_types[column];
}

void CMyListCtrl::SortBy(int column, bool ascending) {
    if (column >= 0) {
        m_nSortColumn = column;
        m_bAscending = ascending;
    }
    const Qt::SortOrder order = m_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    header()->setSortIndicator(m_nSortColumn, order);
    const int type = ColumnType(m_nSortColumn);
    if (type == COLUMN_TEXT || type == COLUMN_NUMBER) {
        // The model's stable sort compares the rows' stored keys (Row::operator<).
        model()->sort(m_nSortColumn, order);
    }
    viewport()->update();
}

void CMyListCtrl::OnHeaderClicked(int column) {
    SortBy(column, column == m_nSortColumn ? !m_bAscending : true);
}

CMyListCtrl::Row* CMyListCtrl::RowAt(int row) const {
    if (row == -1) row = RowCount() - 1;
    return static_cast<Row*>(topLevelItem(row));
}

int CMyListCtrl::AppendRow(const QString& firstColumnText) {
    auto* row = new Row;
    addTopLevelItem(row);
    const int index = RowCount() - 1;
    SetItemText(index, 0, firstColumnText);
    return index;
}

void CMyListCtrl::AppendRows(std::vector<RowData>&& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    const int columns = ColumnCount();
    for (RowData& data : rows) {
        // Filled before it joins the list, so no cell change reaches the model.
        auto* row = new Row;
        for (int c = 0; c < columns && c < data.texts.size(); ++c) {
            const QString& text = data.texts[c];
            row->setText(c, text);
            if (ColumnType(c) == COLUMN_TEXT || m_types.empty()) {
                row->Key(c).text =
                    c < data.sortTexts.size() ? data.sortTexts[c] : SortKeyText(text);
            }
        }
        for (int c = 0; c < columns && c < static_cast<int>(data.numbers.size()); ++c) {
            if (ColumnType(c) == COLUMN_NUMBER) row->Key(c).number = data.numbers[c];
        }
        if (data.image >= 0 && data.image < static_cast<int>(m_icons.size())) {
            row->setIcon(0, m_icons[data.image]);
        }
        items.append(row);
    }
    addTopLevelItems(items);
}

void CMyListCtrl::SetItemText(int row, int column, const QString& text) {
    Row* item = RowAt(row);
    if (!item || column < 0 || column >= ColumnCount()) return;
    item->setText(column, text);
    if (ColumnType(column) == COLUMN_TEXT || m_types.empty()) {
        item->Key(column).text = text.left(kMaxSortText).toCaseFolded();
    }
}

QString CMyListCtrl::ItemText(int row, int column) const {
    const Row* item = row >= 0 ? RowAt(row) : nullptr;
    return item ? item->text(column) : QString();
}

void CMyListCtrl::SetItemImage(int row, int image) {
    Row* item = RowAt(row);
    if (!item) return;
    const bool known = image >= 0 && image < static_cast<int>(m_icons.size());
    item->setIcon(0, known ? m_icons[image] : QIcon());
}

void CMyListCtrl::SetSortText(int row, int column, const QString& text) {
    Row* item = RowAt(row);
    if (item && column >= 0) item->Key(column).text = text.left(kMaxSortText).toCaseFolded();
}

void CMyListCtrl::SetSortNumber(int row, int column, int64_t value) {
    Row* item = RowAt(row);
    if (item && column >= 0) item->Key(column).number = value;
}

void CMyListCtrl::SetRowKey(int row, int key) {
    if (Row* item = RowAt(row)) item->m_key = static_cast<uint32_t>(key);
}

void CMyListCtrl::SetRowName(int row, const QString& name) {
    if (Row* item = RowAt(row)) item->m_name = name;
}

QString CMyListCtrl::RowName(int row) const {
    const Row* item = row >= 0 ? RowAt(row) : nullptr;
    if (!item) return {};
    return item->m_name.isEmpty() ? item->text(0) : item->m_name;
}

int CMyListCtrl::GetRowKey(int row) const {
    const Row* item = row >= 0 ? RowAt(row) : nullptr;
    return item ? static_cast<int>(item->m_key & 0xFFFFFF) : -1;
}

void CMyListCtrl::DeleteAllRows() {
    clear();
}

void CMyListCtrl::RememberTopRow() {
    const QModelIndex top = indexAt(QPoint(1, 1));
    m_nSavedTop = top.isValid() ? top.row() : 0;
}

void CMyListCtrl::RestoreTopRow() {
    if (m_nSavedTop <= 0 || RowCount() == 0) return;
    executeDelayedItemsLayout();
    // One scroll step is one row.
    verticalScrollBar()->setValue(m_nSavedTop);
}

int CMyListCtrl::RememberSelection(int mode) {
    m_nSelectMode = mode;
    m_savedTexts.clear();
    m_strSavedCurrent.clear();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        m_nSavedSelection = -1;
    } else if (mode == SELECT_BY_TEXT) {
        for (int row : rows) m_savedTexts.insert(RowName(row));
        const QModelIndex current = currentIndex();
        m_strSavedCurrent = current.isValid() ? RowName(current.row()) : RowName(rows.front());
        m_nSavedSelection = rows.front();
    } else {
        m_nSavedSelection = mode == SELECT_BY_KEY ? GetRowKey(rows.front()) : rows.front();
    }
    return m_nSavedSelection;
}

void CMyListCtrl::RestoreSelection() {
    if (m_nSavedSelection == -1) return;
    if (m_nSelectMode == SELECT_BY_INDEX) {
        if (m_nSavedSelection < RowCount()) SelectRow(m_nSavedSelection, true);
        return;
    }
    clearSelection();
    if (m_nSelectMode == SELECT_BY_TEXT) {
        int current = -1;
        for (int i = 0; i < RowCount(); ++i) {
            const QString text = RowName(i);
            if (!m_savedTexts.contains(text)) continue;
            Select(i, false, false);
            if (current < 0 || text == m_strSavedCurrent) current = i;
        }
        // The focus row follows its text; selection and scroll position stay as they are.
        if (current >= 0) {
            const bool scroll = hasAutoScroll();
            setAutoScroll(false);
            selectionModel()->setCurrentIndex(model()->index(current, 0),
                                              QItemSelectionModel::NoUpdate);
            setAutoScroll(scroll);
        }
        return;
    }
    bool first = true;
    for (int i = 0; i < RowCount(); ++i) {
        if (GetRowKey(i) != m_nSavedSelection) continue;
        Select(i, false, first);
        first = false;
    }
}

std::vector<int> CMyListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CMyListCtrl::SelectRow(int row, bool only) {
    Select(row, only, true);
}

void CMyListCtrl::Select(int row, bool only, bool focus) {
    if (row < 0 || row >= RowCount()) return;
    const QModelIndex index = model()->index(row, 0);
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (only) flags |= QItemSelectionModel::Clear;
    selectionModel()->select(index, flags);
    if (focus) {
        // Selecting does not scroll; the refill puts the scroll position back on its own.
        const bool scroll = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        setAutoScroll(scroll);
    }
}

void CMyListCtrl::SetGridLines(bool on) {
    m_bGridLines = on;
    viewport()->update();
}

void CMyListCtrl::SaveColumnWidths(const char* valueName, const std::string& key) {
    std::string text;
    for (int i = 0; i < ColumnCount(); ++i) text += std::to_string(columnWidth(i)) + ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return;
    reg.WriteString(valueName, text);
}

void CMyListCtrl::LoadColumnWidths(const char* valueName, const std::string& key) {
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return;
    std::string text;
    reg.ReadString(valueName, text, std::string());
    const char* cursor = text.c_str();
    for (int i = 0; i < ColumnCount(); ++i) {
        char* end = nullptr;
        const long width = std::strtol(cursor, &end, 10);
        if (end == cursor) break;
        cursor = end;
        setColumnWidth(i, static_cast<int>(width & 0xFFFF));
    }
}

int CMyListCtrl::ExportTabSeparated(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return -1;
    }
    // Written as a text-mode file would be: every line feed becomes CR LF.
    auto write = [&file](QStringList fields) {
        QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        line.replace("\n", "\r\n");
        return file.write(line) == line.size();
    };
    QStringList titles;
    for (int i = 0; i < ColumnCount(); ++i) titles << headerItem()->text(i);
    if (!write(titles)) return -2;
    for (int row = 0; row < RowCount(); ++row) {
        QStringList cells;
        for (int i = 0; i < ColumnCount(); ++i) cells << ItemText(row, i);
        if (!write(cells)) return -3;
    }
    return 0;
}

int CMyListCtrl::ClientWidth() const {
    // The geometry, not the viewport: a list that was never shown has a viewport of no size.
    const QScrollBar* bar = verticalScrollBar();
    const int scroll = bar->isVisibleTo(this) ? bar->sizeHint().width() : 0;
    return contentsRect().width() - scroll;
}

void CMyListCtrl::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    if (m_bTracking || m_growth.empty()) return;
    const int change = ClientWidth() - m_nInitialClientWidth;
    std::vector<std::pair<int, int>> widths;
    for (int i = 0; i < static_cast<int>(m_growth.size()) && i < ColumnCount(); ++i) {
        if (m_growth[i] == -1.0f) continue;
        const double width = change * m_growth[i] * 0.01 + m_initialWidths[i] + 0.5;
        widths.emplace_back(i, std::max(0, static_cast<int>(width)));
    }
    if (widths.empty()) return;
    // Posted, so the list finishes its own resizing first.
    QMetaObject::invokeMethod(
        this,
        [this, widths] {
            for (const auto& [column, width] : widths) {
                if (column < ColumnCount() && columnWidth(column) != width) {
                    setColumnWidth(column, width);
                }
            }
        },
        Qt::QueuedConnection);
}

bool CMyListCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed > option.rect.width()) {
                QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                                   viewport(), option.rect);
                return true;
            }
        }
    }
    return QTreeWidget::viewportEvent(event);
}

bool CMyListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        // Dragging a column divider must not fight with the column growth.
        if (event->type() == QEvent::MouseButtonPress) m_bTracking = true;
        if (event->type() == QEvent::MouseButtonRelease) m_bTracking = false;
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CMyListCtrl::paintEvent(QPaintEvent* event) {
    {
        // The sorted column's strip first, so that rows without a background show it.
        QPainter painter(viewport());
        if (m_nSortColumn >= 0 && m_nSortColumn < ColumnCount() &&
            !header()->isSectionHidden(m_nSortColumn)) {
            const int x = header()->sectionViewportPosition(m_nSortColumn);
            painter.fillRect(
                QRect(x, 0, header()->sectionSize(m_nSortColumn), viewport()->height()),
                kSortedColumnColour);
        }
    }
    QTreeWidget::paintEvent(event);
    QPainter painter(viewport());
    if (m_bGridLines) DrawGridLines(painter);
    if (RowCount() == 0 && !m_strEmptyText.isEmpty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.setFont(font());
        const QRect area = viewport()->rect().adjusted(0, kEmptyTextTop, 0, 0);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_strEmptyText);
    }
}

void CMyListCtrl::DrawGridLines(QPainter& painter) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rgb = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(rgb)));
    const int height = viewport()->height();
    const int width = viewport()->width();
    for (int i = 0; i < ColumnCount(); ++i) {
        if (header()->isSectionHidden(i)) continue;
        const int right = header()->sectionViewportPosition(i) + header()->sectionSize(i) - 1;
        if (right >= 0 && right < width) painter.drawLine(right, 0, right, height);
    }
    // Rows of equal height; below the last row the lines go on at the same spacing.
    int rowHeight = RowCount() > 0 ? visualRect(model()->index(0, 0)).height() : 0;
    if (rowHeight <= 0) rowHeight = fontMetrics().height() + 4;
    const QModelIndex top = indexAt(QPoint(1, 1));
    int y = top.isValid() ? visualRect(top).top() : 0;
    for (y += rowHeight - 1; y < height; y += rowHeight) painter.drawLine(0, y, width, y);
}
