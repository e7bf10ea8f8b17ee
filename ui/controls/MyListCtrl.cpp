/*
 * Implements a report-style list on a tree view backed by a private table model. Rows either
 * belong to the list, kept as Row records edited through the list's setters, or come from a
 * RowSource. A source's owner must report appends, removals and changes through the SourceRows
 * methods. Either kind is shown through an order vector, so sorting moves indexes only. On top of
 * the view sit column growth on resize, saving and restoring the selection and scroll position,
 * column widths in the settings store, tab-separated export, and painting of the sorted column,
 * grid lines and the empty-list text.
 */
#include "ui/controls/MyListCtrl.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/Registry.h"

// The rows and columns behind the list. Rows are kept in the order they came and shown
// through m_order, so sorting moves indexes, not rows, and a source's rows need no copy.
class CMyListCtrl::Model : public QAbstractTableModel {
public:
    // The model is parented to the list, so it goes with it. m_list gives it the list's icons, the
    // check-box switch and the check signal.
    explicit Model(CMyListCtrl* list) : QAbstractTableModel(list), m_list(list) {}

    // The per-column vectors may be shorter than the column count; readers treat a missing entry
    // as empty text, no tip or the number 0.
    struct Row {
        std::vector<QString> texts;
        std::vector<QString> tips;
        std::vector<int64_t> numbers;
        std::vector<QString> sortTexts;  // given by SetSortText; empty: the text itself
        // True where sortTexts holds a key given by SetSortText; SetItemText turns it back off for
        // its column. It is always resized together with sortTexts.
        std::vector<bool> ownSortText;
        int image = -1;
        bool checked = false;
        // Stored as given; GetRowKey returns only its low 24 bits.
        uint32_t key = 0;
        QString name;  // empty: the first column's text
    };

    std::vector<QString> titles;
    std::vector<Qt::Alignment> align;
    std::vector<Row> rows;
    // Each stored index appears exactly once. With a source, the stored indexes are the source's
    // row numbers, 0 to count-1.
    std::vector<int> order;  // shown row -> index in rows (or in the source)
    // When set, rows stays empty: texts and images come from the source, and Own returns null, so
    // the list's per-row setters do nothing.
    const RowSource* source = nullptr;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(order.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles.size());
    }

    // The stored index of a shown row (-1: the last); -1 when there is none.
    int Stored(int row) const {
        // For example, with 3 shown rows, -1 becomes 2.
        if (row == -1) row = static_cast<int>(order.size()) - 1;
        return row >= 0 && row < static_cast<int>(order.size()) ? order[row] : -1;
    }
    // The list's own row, null for a source's row or none.
    Row* Own(int row) {
        // A source's rows have no Row record, so any source makes this null.
        const int stored = source ? -1 : Stored(row);
        return stored >= 0 ? &rows[static_cast<std::size_t>(stored)] : nullptr;
    }
    const Row* Own(int row) const { return const_cast<Model*>(this)->Own(row); }

    QString Text(int row, int column) const {
        const int stored = Stored(row);
        // A row or column out of range reads as empty text instead of failing.
        if (stored < 0 || column < 0 || column >= columnCount()) return {};
        if (source) return source->Text(stored, column);
        const Row& r = rows[static_cast<std::size_t>(stored)];
        return column < static_cast<int>(r.texts.size()) ? r.texts[column] : QString();
    }
    int Image(int row) const {
        const int stored = Stored(row);
        if (stored < 0) return -1;
        return source ? source->Image(stored) : rows[static_cast<std::size_t>(stored)].image;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int column = index.column();
        switch (role) {
            case Qt::DisplayRole:
                return Text(index.row(), column);
            case Qt::DecorationRole: {
                // Only the first column carries an image; an index outside the icon list shows
                // none.
                const int image = column == 0 ? Image(index.row()) : -1;
                const auto& icons = m_list->m_icons;
                if (image >= 0 && image < static_cast<int>(icons.size())) return icons[image];
                return {};
            }
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(align[column] | Qt::AlignVCenter);
            case Qt::CheckStateRole: {
                // A check box appears only in the first column of the list's own rows while check
                // boxes are on; a source's rows never show one.
                const Row* r = column == 0 && m_list->m_bCheckBoxes ? Own(index.row()) : nullptr;
                if (!r) return {};
                return r->checked ? Qt::Checked : Qt::Unchecked;
            }
            case Qt::ToolTipRole: {
                // viewportEvent runs first and shows a clipped cell's full text instead, so a
                // stored tip only appears over text that fits. An empty tip gives no tip at all.
                const Row* r = Own(index.row());
                if (r && column < static_cast<int>(r->tips.size()) && !r->tips[column].isEmpty())
                    return r->tips[column];
                return {};
            }
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return titles[section];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(align[section] | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (m_list->m_bCheckBoxes && index.column() == 0) flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    // Only the view's check box clicks set data.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        Row* r = role == Qt::CheckStateRole && index.column() == 0 && m_list->m_bCheckBoxes
                     ? Own(index.row())
                     : nullptr;
        if (!r) return false;
        const bool checked = value.toInt() == Qt::Checked;
        // An unchanged state still succeeds but sends no signal, so rowCheckChanged reports real
        // changes only.
        if (r->checked == checked) return true;
        r->checked = checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // The row given is the shown row, not the stored one.
        emit m_list->rowCheckChanged(index.row(), checked);
        return true;
    }

    // Rows whose vectors do not reach the new column need nothing, since missing entries read as
    // empty. Longer vectors get a blank slot so that later columns keep their values.
    void InsertColumn(int index, const QString& title, Qt::Alignment alignment) {
        beginInsertColumns({}, index, index);
        titles.insert(titles.begin() + index, title);
        align.insert(align.begin() + index, alignment);
        for (Row& r : rows) {
            if (index < static_cast<int>(r.texts.size()))
                r.texts.insert(r.texts.begin() + index, QString());
            if (index < static_cast<int>(r.tips.size()))
                r.tips.insert(r.tips.begin() + index, QString());
            if (index < static_cast<int>(r.numbers.size()))
                r.numbers.insert(r.numbers.begin() + index, 0);
            if (index < static_cast<int>(r.sortTexts.size())) {
                r.sortTexts.insert(r.sortTexts.begin() + index, QString());
                r.ownSortText.insert(r.ownSortText.begin() + index, false);
            }
        }
        endInsertColumns();
    }

    // The new row is both stored and shown last even when the list is sorted; it moves into place
    // only at the next SortBy.
    int Append(Row&& row) {
        const int at = static_cast<int>(order.size());
        beginInsertRows({}, at, at);
        rows.push_back(std::move(row));
        order.push_back(static_cast<int>(rows.size()) - 1);
        endInsertRows();
        return at;
    }

    // Assumes the source numbered its new rows from the old count: with 5 rows shown and count 2,
    // stored rows 5 and 6 are added at the bottom.
    void SourceAppended(int count) {
        if (!source || count <= 0) return;
        const int at = static_cast<int>(order.size());
        beginInsertRows({}, at, at + count - 1);
        for (int i = 0; i < count; ++i) order.push_back(at + i);
        endInsertRows();
    }

    // removed holds source indexes from before the removal; indexes out of range are ignored, and
    // duplicates count once.
    void SourceRemoved(const std::vector<int>& removed) {
        if (!source || removed.empty()) return;
        std::vector<bool> gone(order.size(), false);
        for (int stored : removed) {
            if (stored >= 0 && stored < static_cast<int>(gone.size())) gone[stored] = true;
        }
        // Renumbered first, so the list never asks the source for a row it no longer has.
        std::vector<int> renumbered(order.size(), -1);
        int next = 0;
        for (std::size_t i = 0; i < gone.size(); ++i) {
            if (!gone[i]) renumbered[i] = next++;
        }
        // With gone = {no, yes, no, no}, renumbered is {0, -1, 1, 2}, so the order [3, 1, 0, 2]
        // becomes [2, -1, 0, 1].
        for (int& stored : order) stored = renumbered[static_cast<std::size_t>(stored)];
        // Runs of shown rows, from the bottom, so the rows above keep their places.
        for (int last = static_cast<int>(order.size()) - 1; last >= 0; --last) {
            if (order[last] >= 0) continue;
            int first = last;
            while (first > 0 && order[first - 1] < 0) --first;
            beginRemoveRows({}, first, last);
            order.erase(order.begin() + first, order.begin() + last + 1);
            endRemoveRows();
            // Continuing above the run: for [2, -1, -1, 0], rows 1 and 2 go in one step and the
            // loop resumes at row 0.
            last = first;
        }
    }

    void SourceChanged() {
        if (!source || order.empty() || columnCount() == 0) return;
        // The whole grid is reported changed, because the source does not say which cells changed.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    // A reset drops the view's selection and current row along with the rows.
    void Clear(const RowSource* newSource) {
        beginResetModel();
        rows.clear();
        order.clear();
        source = newSource;
        endResetModel();
    }

    void CellChanged(int row, int column) {
        // Row -1 means the last row, as in Stored.
        const QModelIndex cell = index(row == -1 ? rowCount() - 1 : row, column);
        emit dataChanged(cell, cell);
    }

    // A stable sort of the shown order by the column's keys; selection and current row follow
    // their rows.
    void Sort(int column, int type, bool ascending) {
        // Keys are fetched once per row, not once per comparison, so a source's Text or Number
        // runs count times.
        const std::size_t count = order.size();
        std::vector<int64_t> numbers;
        std::vector<QString> texts;
        const bool byNumber = type == COLUMN_NUMBER;
        // Indexed by stored row, as the rows or the source's rows are numbered: 0..count-1.
        if (byNumber) {
            numbers.resize(count);
        } else {
            texts.resize(count);
        }
        for (int stored : order) {
            const auto at = static_cast<std::size_t>(stored);
            if (byNumber) {
                numbers[at] = source ? source->Number(stored, column) : NumberKey(rows[at], column);
            } else {
                texts[at] =
                    source ? SortKeyText(source->Text(stored, column)) : TextKey(rows[at], column);
            }
        }
        auto less = [&](int a, int b) {
            if (byNumber) return numbers[a] < numbers[b];
            // Text keys compare in the user's locale.
            return QString::localeAwareCompare(texts[a], texts[b]) < 0;
        };

        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> storedBefore;
        storedBefore.reserve(static_cast<std::size_t>(before.size()));
        // Each persistent index, such as a selection or the current row, is recorded by its stored
        // row. For example, if the order [2, 0, 1] sorts to [0, 1, 2], an index on shown row 0
        // (stored 2) moves to shown row 2.
        for (const QModelIndex& index : before) storedBefore.push_back(order[index.row()]);
        if (ascending) {
            std::stable_sort(order.begin(), order.end(), less);
        } else {
            // Descending order swaps the arguments instead of reversing the result, so equal keys
            // keep their previous relative order in both directions.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        }
        std::vector<int> shownAt(count, -1);
        for (std::size_t i = 0; i < order.size(); ++i) shownAt[order[i]] = static_cast<int>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            after.append(index(shownAt[storedBefore[i]], before[i].column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    static int64_t NumberKey(const Row& r, int column) {
        // A row without a number for the column sorts as 0.
        return column < static_cast<int>(r.numbers.size()) ? r.numbers[column] : 0;
    }
    static QString TextKey(const Row& r, int column) {
        if (column < static_cast<int>(r.ownSortText.size()) && r.ownSortText[column])
            return r.sortTexts[column];
        // Without its own key, a row's shown text passes through SortKeyText, as SetSortText does
        // with the text it is given.
        return column < static_cast<int>(r.texts.size()) ? SortKeyText(r.texts[column]) : QString();
    }

    CMyListCtrl* m_list;
};

// Sets up a flat, non-editable list with whole-row extended selection and a custom context menu.
// The header's viewport is filtered so that dragging a divider pauses column growth.
CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeView(parent), m_model(new Model(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // RestoreTopRow depends on one scroll step being one row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setMinimumSectionSize(0);  // dialogs may narrow a column to nothing
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    // No sort indicator is shown until SortBy or a header click.
    head->setSortIndicator(-1, Qt::AscendingOrder);
    head->viewport()->installEventFilter(this);
    connect(head, &QHeaderView::sectionClicked, this, &CMyListCtrl::OnHeaderClicked);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit rowsSelectionChanged(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row()); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit rowContextMenu(viewport()->mapToGlobal(pos)); });
}

CMyListCtrl::~CMyListCtrl() {
    // Removing the filter here stops the header's viewport from calling eventFilter while the view
    // is being torn down.
    header()->viewport()->removeEventFilter(this);
}

int CMyListCtrl::ColumnCount() const {
    return m_model->columnCount();
}

int CMyListCtrl::RowCount() const {
    return m_model->rowCount();
}

QString CMyListCtrl::ColumnTitle(int column) const {
    return column >= 0 && column < ColumnCount() ? m_model->titles[column] : QString();
}

int CMyListCtrl::InsertColumn(int index, const QString& title, int width, Qt::Alignment align) {
    const int count = ColumnCount();
    // An index out of range appends the column; only the horizontal part of the alignment is kept.
    if (index < 0 || index > count) index = count;
    m_model->InsertColumn(index, title, align & Qt::AlignHorizontal_Mask);
    // The per-column vectors follow inserts only once SetColumnTypes has sized them. A column
    // appended after that lies beyond them, and ColumnType reads it as -1.
    if (index < static_cast<int>(m_types.size())) {
        m_types.insert(m_types.begin() + index, -1);
        m_initialWidths.insert(m_initialWidths.begin() + index, width);
        m_growth.insert(m_growth.begin() + index, -1.0f);
    }
    // An insert at or before the sort column shifts that column right; -1 (no sort column) never
    // matches a valid index.
    if (m_nSortColumn >= index) ++m_nSortColumn;
    header()->resizeSection(index, width);
    return index;
}

void CMyListCtrl::SetColumnTypes(const std::vector<int>& types) {
    const int count = ColumnCount();
    // Extra types are ignored; columns without a type get -1 and are never sorted.
    m_types.assign(count, -1);
    for (int i = 0; i < count && i < static_cast<int>(types.size()); ++i) m_types[i] = types[i];
    m_initialWidths.resize(count);
    for (int i = 0; i < count; ++i) m_initialWidths[i] = columnWidth(i);
    m_growth.assign(count, -1.0f);
    // Growth in resizeEvent is measured from this width, so it should be taken once the list has
    // its first size.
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

// A negative column re-sorts by the remembered column and direction, for example after rows were
// added. A column that is neither text nor number only gets the indicator.
void CMyListCtrl::SortBy(int column, bool ascending) {
    if (column >= 0) {
        m_nSortColumn = column;
        m_bAscending = ascending;
    }
    const Qt::SortOrder order = m_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    header()->setSortIndicator(m_nSortColumn, order);
    const int type = ColumnType(m_nSortColumn);
    if (type == COLUMN_TEXT || type == COLUMN_NUMBER) {
        m_model->Sort(m_nSortColumn, type, m_bAscending);
    }
    viewport()->update();
}

void CMyListCtrl::OnHeaderClicked(int column) {
    // Clicking the sorted column flips its direction; any other column starts ascending.
    SortBy(column, column == m_nSortColumn ? !m_bAscending : true);
}

void CMyListCtrl::SetRowSource(const RowSource* source) {
    // Setting a source, or null to go back to own rows, drops every own row.
    m_model->Clear(source);
}

void CMyListCtrl::SourceRowsAppended(int count) {
    m_model->SourceAppended(count);
}

void CMyListCtrl::SourceRowsRemoved(const std::vector<int>& rows) {
    // Rows leaving above the current row move it, and a moved current row would be scrolled to.
    const bool scroll = hasAutoScroll();
    setAutoScroll(false);
    m_model->SourceRemoved(rows);
    setAutoScroll(scroll);
}

void CMyListCtrl::SourceRowsChanged() {
    m_model->SourceChanged();
}

int CMyListCtrl::AppendRow(const QString& firstColumnText) {
    // A source's rows cannot be appended here; -1 signals that.
    if (m_model->source) return -1;
    Model::Row row;
    row.texts.resize(static_cast<std::size_t>(ColumnCount()));
    // Only the first column gets text; the other columns stay empty until SetItemText.
    if (!row.texts.empty()) row.texts[0] = firstColumnText;
    return m_model->Append(std::move(row));
}

void CMyListCtrl::SetItemText(int row, int column, const QString& text) {
    Model::Row* item = m_model->Own(row);
    if (!item || column < 0 || column >= ColumnCount()) return;
    if (column >= static_cast<int>(item->texts.size())) item->texts.resize(column + 1);
    // The text is its own sort key again.
    if (column < static_cast<int>(item->ownSortText.size())) item->ownSortText[column] = false;
    if (item->texts[column] == text) return;
    item->texts[column] = text;
    m_model->CellChanged(row, column);
}

QString CMyListCtrl::ItemText(int row, int column) const {
    return row >= 0 ? m_model->Text(row, column) : QString();
}

void CMyListCtrl::SetItemImage(int row, int image) {
    Model::Row* item = m_model->Own(row);
    if (!item) return;
    // An index not yet in the icon list is stored as -1, so SetIcons must come before the images.
    const int known = image >= 0 && image < static_cast<int>(m_icons.size()) ? image : -1;
    if (item->image == known) return;
    item->image = known;
    m_model->CellChanged(row, 0);
}

int CMyListCtrl::ItemImage(int row) const {
    return row >= 0 ? m_model->Image(row) : -1;
}

void CMyListCtrl::SetCheckBoxes(bool on) {
    m_bCheckBoxes = on;
    viewport()->update();
}

void CMyListCtrl::SetItemChecked(int row, bool checked) {
    Model::Row* item = m_model->Own(row);
    if (!item || item->checked == checked) return;
    item->checked = checked;
    m_model->CellChanged(row, 0);
}

bool CMyListCtrl::IsItemChecked(int row) const {
    const Model::Row* item = row >= 0 ? m_model->Own(row) : nullptr;
    return item && item->checked;
}

void CMyListCtrl::SetItemToolTip(int row, int column, const QString& text) {
    Model::Row* item = m_model->Own(row);
    if (!item || column < 0 || column >= ColumnCount()) return;
    if (column >= static_cast<int>(item->tips.size())) item->tips.resize(column + 1);
    // No change is signalled, because the tip is read only when the mouse rests on the cell.
    item->tips[column] = text;
}

void CMyListCtrl::SetSortText(int row, int column, const QString& text) {
    Model::Row* item = m_model->Own(row);
    if (!item || column < 0) return;
    if (column >= static_cast<int>(item->sortTexts.size())) {
        item->sortTexts.resize(column + 1);
        item->ownSortText.resize(column + 1, false);
    }
    // Sort keys are not shown, so nothing repaints; the key takes effect at the next sort.
    item->sortTexts[column] = SortKeyText(text);
    item->ownSortText[column] = true;
}

void CMyListCtrl::SetSortNumber(int row, int column, int64_t value) {
    Model::Row* item = m_model->Own(row);
    if (!item || column < 0) return;
    if (column >= static_cast<int>(item->numbers.size())) item->numbers.resize(column + 1, 0);
    item->numbers[column] = value;
}

void CMyListCtrl::SetRowKey(int row, int key) {
    if (Model::Row* item = m_model->Own(row)) item->key = static_cast<uint32_t>(key);
}

void CMyListCtrl::SetRowName(int row, const QString& name) {
    if (Model::Row* item = m_model->Own(row)) item->name = name;
}

QString CMyListCtrl::RowName(int row) const {
    if (row < 0) return {};
    const Model::Row* item = m_model->Own(row);
    // Without a name, and for every source row, the first column's text stands in.
    return item && !item->name.isEmpty() ? item->name : m_model->Text(row, 0);
}

int CMyListCtrl::GetRowKey(int row) const {
    const Model::Row* item = row >= 0 ? m_model->Own(row) : nullptr;
    // Only the low 24 bits are returned: a stored 0x01000005 gives 5.
    return item ? static_cast<int>(item->key & 0xFFFFFF) : -1;
}

void CMyListCtrl::DeleteAllRows() {
    // The source, if any, stays; only the rows are dropped.
    m_model->Clear(m_model->source);
}

void CMyListCtrl::RememberTopRow() {
    // The point (1, 1) of the viewport lies in the top visible row.
    const QModelIndex top = indexAt(QPoint(1, 1));
    m_nSavedTop = top.isValid() ? top.row() : 0;
}

void CMyListCtrl::RestoreTopRow() {
    if (m_nSavedTop <= 0 || RowCount() == 0) return;
    // The pending layout must run first, or the scroll range may not yet cover rows that were just
    // added, and the value would be cut short.
    executeDelayedItemsLayout();
    // One scroll step is one row.
    verticalScrollBar()->setValue(m_nSavedTop);
}

// Returns what it saved: the first selected row in index and text modes, that row's key in key
// mode, or -1 when nothing is selected.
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
        // Any mode other than text or key is treated as index mode.
        m_nSavedSelection = mode == SELECT_BY_KEY ? GetRowKey(rows.front()) : rows.front();
    }
    return m_nSavedSelection;
}

void CMyListCtrl::RestoreSelection() {
    if (m_nSavedSelection == -1) return;
    if (m_nSelectMode == SELECT_BY_INDEX) {
        // In index mode only that row is selected and focused, provided the list still has it.
        if (m_nSavedSelection < RowCount()) SelectRow(m_nSavedSelection, true);
        return;
    }
    clearSelection();
    if (m_nSelectMode == SELECT_BY_TEXT) {
        int current = -1;
        for (int i = 0; i < RowCount(); ++i) {
            const QString text = RowName(i);
            if (!m_savedTexts.contains(text)) continue;
            // Each match is added to the selection without moving the focus; the focus is set once
            // below.
            Select(i, false, false);
            // The focus goes to the first match until a row named like the saved current row turns
            // up. With duplicate names, the last such row wins.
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
        // Every row with the saved key is selected; only the first of them gets the focus.
        Select(i, false, first);
        first = false;
    }
}

std::vector<int> CMyListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // selectedRows does not return rows in order, so they are sorted ascending here.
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
        // NoUpdate moves the focus without touching the selection that was just made.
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
    // For example, this gives "120 80 200".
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
    // A missing value reads as empty, so the loop stops at once; with fewer numbers than columns,
    // the rest keep their widths.
    reg.ReadString(valueName, text, std::string());
    const char* cursor = text.c_str();
    for (int i = 0; i < ColumnCount(); ++i) {
        char* end = nullptr;
        const long width = std::strtol(cursor, &end, 10);
        if (end == cursor) break;
        cursor = end;
        // Only the low 16 bits are kept, so 300 stays 300 and 70000 becomes 4464.
        setColumnWidth(i, static_cast<int>(width & 0xFFFF));
    }
}

// Writes the titles, then every row in shown order with its display texts. Returns 0 on success,
// -1 when the file can't be opened, -2 when the title line fails and -3 when a row fails.
int CMyListCtrl::ExportTabSeparated(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return -1;
    }
    // Written as a text-mode file would be: every line feed becomes CR LF.
    auto write = [&file](QStringList fields) {
        QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        // A line feed inside a cell's text also becomes CR LF.
        line.replace("\n", "\r\n");
        return file.write(line) == line.size();
    };
    QStringList titles;
    for (int i = 0; i < ColumnCount(); ++i) titles << ColumnTitle(i);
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
    // The scroll bar's size hint is used because a bar that was never laid out has no real width
    // yet.
    const int scroll = bar->isVisibleTo(this) ? bar->sizeHint().width() : 0;
    return contentsRect().width() - scroll;
}

void CMyListCtrl::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Nothing happens while a divider is dragged, or before SetColumnTypes has sized the growth
    // list.
    if (m_bTracking || m_growth.empty()) return;
    const int change = ClientWidth() - m_nInitialClientWidth;
    std::vector<std::pair<int, int>> widths;
    for (int i = 0; i < static_cast<int>(m_growth.size()) && i < ColumnCount(); ++i) {
        if (m_growth[i] == -1.0f) continue;
        // A column 200 wide with growth 100 becomes 250 when the list is 50 wider than at
        // SetColumnTypes. A list 250 narrower gives -50, which is clamped to 0.
        const double width = change * m_growth[i] * 0.01 + m_initialWidths[i] + 0.5;
        widths.emplace_back(i, std::max(0, static_cast<int>(width)));
    }
    if (widths.empty()) return;
    // Posted, so the list finishes its own resizing first.
    QMetaObject::invokeMethod(
        this,
        [this, widths] {
            for (const auto& [column, width] : widths) {
                // The column is checked again because columns may be gone by the time the posted
                // call runs.
                if (column < ColumnCount() && columnWidth(column) != width) {
                    setColumnWidth(column, width);
                }
            }
        },
        Qt::QueuedConnection);
}

bool CMyListCtrl::viewportEvent(QEvent* event) {
    // A cell whose text does not fit gets its whole text as a tool tip; all other tips go through
    // the base view.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            // The delegate's preferred width is compared with the visible cell width.
            const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed > option.rect.width()) {
                QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                                   viewport(), option.rect);
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

bool CMyListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        // Dragging a column divider must not fight with the column growth.
        if (event->type() == QEvent::MouseButtonPress) m_bTracking = true;
        if (event->type() == QEvent::MouseButtonRelease) m_bTracking = false;
    }
    return QTreeView::eventFilter(watched, event);
}

QColor CMyListCtrl::SortedColumnColour(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    auto toward = [](int from, int to) {
        // Moves 3% of the way from the background to the text colour: a base of 255 toward a text
        // of 0 gives 255 + lround(-7.65) = 247.
        return from + static_cast<int>(std::lround((to - from) * 0.03));
    };
    return QColor(toward(base.red(), text.red()), toward(base.green(), text.green()),
                  toward(base.blue(), text.blue()));
}

void CMyListCtrl::paintEvent(QPaintEvent* event) {
    {
        // The sorted column's strip first, so that rows without a background show it.
        QPainter painter(viewport());
        if (m_nSortColumn >= 0 && m_nSortColumn < ColumnCount() &&
            !header()->isSectionHidden(m_nSortColumn)) {
            // The viewport position already accounts for horizontal scrolling.
            const int x = header()->sectionViewportPosition(m_nSortColumn);
            painter.fillRect(
                QRect(x, 0, header()->sectionSize(m_nSortColumn), viewport()->height()),
                SortedColumnColour(palette()));
        }
    }
    QTreeView::paintEvent(event);
    QPainter painter(viewport());
    // Grid lines are drawn after the base paint, so they lie on top of the rows.
    if (m_bGridLines) DrawGridLines(painter);
    if (RowCount() == 0 && !m_strEmptyText.isEmpty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.setFont(font());
        // The empty-list text is drawn kEmptyTextTop pixels below the top and wraps within the
        // viewport's width.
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
        // The line sits on each visible section's last pixel; columns scrolled out of view are
        // skipped.
        const int right = header()->sectionViewportPosition(i) + header()->sectionSize(i) - 1;
        if (right >= 0 && right < width) painter.drawLine(right, 0, right, height);
    }
    // Rows of equal height; below the last row the lines go on at the same spacing.
    int rowHeight = RowCount() > 0 ? visualRect(model()->index(0, 0)).height() : 0;
    if (rowHeight <= 0) rowHeight = fontMetrics().height() + 4;
    const QModelIndex top = indexAt(QPoint(1, 1));
    // Starting from the top visible row's edge makes the lines scroll with the rows.
    int y = top.isValid() ? visualRect(top).top() : 0;
    // With the top row at y = 0 and rows 20 high, the lines fall at 19, 39, 59 and so on.
    for (y += rowHeight - 1; y < height; y += rowHeight) painter.drawLine(0, y, width, y);
}
