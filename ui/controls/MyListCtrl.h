#pragma once

#include <QColor>
#include <QIcon>
#include <QSet>
#include <QTreeView>
#include <cstdint>
#include <string>
#include <vector>

// A flat report list: columns with a type each, rows carrying their own sort keys (a text
// column sorts by its stored text without regard to case, a number column by its stored signed
// 64-bit value, so a column can show "1.5 GB" and sort by the byte count), and a row key that
// maps the row back to the dialog's object. Clicking a header sorts by it (again: the other
// direction); the sorted column is shaded; a hint is drawn while the list is empty; columns
// with a growth share take that share of the list's width change. Rows are 0-based in shown
// order. The rows are the list's own, or those of a RowSource that makes a cell's text only
// when it is shown, for lists of a hundred thousand rows. User-interface thread only.
class CMyListCtrl : public QTreeView {
    Q_OBJECT

public:
    enum { COLUMN_TEXT = 0, COLUMN_NUMBER = 1 };
    // By text: the names of every selected row (SetRowName, else the first column's text), for
    // rows without a stable key (processes).
    enum { SELECT_BY_INDEX = 0, SELECT_BY_KEY = 1, SELECT_BY_TEXT = 2 };

    // The sorted column's shade: the list's background moved 3% toward its text, so (247, 247,
    // 247) on white and a slightly lighter strip on a dark theme.
    static QColor SortedColumnColour(const QPalette& palette);
    static constexpr int kMaxSortText = 255;
    static constexpr int kEmptyTextTop = 13;  // pixels below the header

    // Rows kept by their owner: the list asks for a cell's text when it shows, sorts or exports
    // it, so filling the list costs nothing per row. A text column sorts by its text.
    class RowSource {
    public:
        virtual ~RowSource() = default;
        virtual QString Text(int row, int column) const = 0;
        // The image index; -1: none.
        virtual int Image(int /*row*/) const { return -1; }
        // The sort key of a number column.
        virtual int64_t Number(int row, int column) const = 0;
    };

    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    // Returns the new column's index.
    int InsertColumn(int index, const QString& title, int width,
                     Qt::Alignment align = Qt::AlignLeft);
    int ColumnCount() const;
    // One type per column (any other value: the column does not sort). Records the current
    // column widths and list width as the starting point of the column growth.
    void SetColumnTypes(const std::vector<int>& types);
    // The percentage of a later change of the list's width that the column takes.
    void SetColumnGrowth(int column, float percent);
    // The last column takes whatever width the others leave, so a wider list shows more of it.
    void SetLastColumnFills(bool on);
    void SetEmptyText(const QString& text);
    const QString& EmptyText() const { return m_strEmptyText; }
    // The row images, 16 x 16; SetItemImage picks one by index.
    void SetIcons(const std::vector<QIcon>& icons);

    // A column of 0 or more becomes the sort column; a negative one re-sorts by the current
    // sort column and direction (after a refill).
    void SortBy(int column, bool ascending);
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bAscending; }

    // Shows the source's rows in place of the list's own, which are dropped (null: none). The
    // source must outlive the list or be replaced first. It starts with no rows shown.
    void SetRowSource(const RowSource* source);
    // The source has count more rows at its end, shown in the order they came.
    void SourceRowsAppended(int count);
    // The source dropped the rows it numbered `rows` and numbers the others on without gaps, in
    // their old order. Selection, current row and scroll position stay with the rows left.
    void SourceRowsRemoved(const std::vector<int>& rows);
    // The texts and numbers of the source's rows changed; SortBy(-1, ...) puts them in order.
    void SourceRowsChanged();

    // Appends a row and returns its index. The text of a text column is also the row's sort
    // key for that column until SetSortText gives another one; the same holds for
    // SetItemText.
    int AppendRow(const QString& firstColumnText);
    // The sort key of a text: case-folded, at most kMaxSortText characters.
    static QString SortKeyText(const QString& text) {
        return text.left(kMaxSortText).toCaseFolded();
    }
    void SetItemText(int row, int column, const QString& text);
    QString ItemText(int row, int column) const;
    void SetItemImage(int row, int image);
    // The image index; -1: none.
    int ItemImage(int row) const;
    // A check box in the first column of every row; the user's clicks report rowCheckChanged.
    void SetCheckBoxes(bool on);
    // Sets the box without reporting it.
    void SetItemChecked(int row, bool checked);
    bool IsItemChecked(int row) const;
    // A cell's own tool tip, shown when its text is not cut short.
    void SetItemToolTip(int row, int column, const QString& text);
    QString ColumnTitle(int column) const;
    // Row -1 is the last row. Texts are cut to 255 characters for sorting.
    void SetSortText(int row, int column, const QString& text);
    void SetSortNumber(int row, int column, int64_t value);
    void SetRowKey(int row, int key);
    // The name that tells the row apart when its shown text does not (two processes "bash");
    // row -1 is the last row.
    void SetRowName(int row, const QString& name);
    QString RowName(int row) const;
    // The low 24 bits of the key; -1 for a row that does not exist.
    int GetRowKey(int row) const;
    int RowCount() const;
    void DeleteAllRows();

    // Keeping the scroll position and selection across a refill.
    void RememberTopRow();
    void RestoreTopRow();
    // Saves the index (SELECT_BY_INDEX) or the key (SELECT_BY_KEY) of the first selected row
    // and returns it; -1 when no row is selected. SELECT_BY_TEXT saves the names of all
    // selected rows and of the current row, and returns the index of the first selected row.
    int RememberSelection(int mode);
    // Selects the saved index, or every row with the saved key or one of the saved names;
    // nothing after -1.
    void RestoreSelection();

    // Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // Selects the row (only it, or in addition) and gives it the focus; does not scroll.
    void SelectRow(int row, bool only = true);
    void SetGridLines(bool on);
    bool GridLines() const { return m_bGridLines; }

    // Column widths as "w0 w1 w2" in the REG_SZ value of the key (a path under
    // HKEY_CURRENT_USER). Loading sets as many columns as the text holds numbers.
    void SaveColumnWidths(const char* valueName, const std::string& key);
    void LoadColumnWidths(const char* valueName, const std::string& key);

    // The header texts and then every row in shown order, fields separated by a TAB and lines
    // ended by CR LF. 0, or -1 (file not created), -2 (header not written), -3 (a row not
    // written).
    int ExportTabSeparated(const QString& path) const;

    // The column's type, -1 when it has none.
    int ColumnType(int column) const;

signals:
    void rowsSelectionChanged();
    void rowDoubleClicked(int row);
    void rowContextMenu(const QPoint& globalPos);
    // The user ticked or cleared a row's check box.
    void rowCheckChanged(int row, bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A cell cut short shows its whole text as its tool tip.
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;
    friend class Model;

    void Select(int row, bool only, bool focus);
    void OnHeaderClicked(int column);
    int ClientWidth() const;
    void DrawGridLines(QPainter& painter);

    Model* m_model;
    std::vector<int> m_types;
    std::vector<int> m_initialWidths;
    std::vector<float> m_growth;  // -1: the column keeps its width
    int m_nInitialClientWidth = 0;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    bool m_bTracking = false;
    bool m_bGridLines = false;
    bool m_bCheckBoxes = false;
    int m_nSavedTop = 0;
    int m_nSelectMode = SELECT_BY_INDEX;
    int m_nSavedSelection = -1;
    QSet<QString> m_savedTexts;  // SELECT_BY_TEXT
    QString m_strSavedCurrent;
    QString m_strEmptyText;
    std::vector<QIcon> m_icons;
};
