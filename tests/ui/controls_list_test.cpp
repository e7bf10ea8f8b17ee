// The report list: sorting by stored keys, header clicks, row keys and selection across
// refills and a row source's changes, export, column widths in the store, column growth and
// painting.
#include <sys/resource.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <memory>

#include "config/Registry.h"
#include "support/DarkPalette.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyListCtrl.h"

namespace {

// Store key under HKEY_CURRENT_USER that columnWidthsGoToTheStore writes the "ColumnWidth" value
// to and then opens with CRegistry to read it back.
const std::string kKey = "Software\\Quenbury\\Orvane\\Settings\\Report Log";

// A list with a text column "Name" and a number column "Size".
std::unique_ptr<CMyListCtrl> NameSizeList() {
    auto list = std::make_unique<CMyListCtrl>();
    list->resize(400, 300);
    list->InsertColumn(0, "Name", 150);
    list->InsertColumn(1, "Size", 100, Qt::AlignRight);
    // Types are set after both columns exist, one entry per column; column 1 is right-aligned, and
    // columnInsertedBetweenKeepsRowsAndKeys checks that this alignment moves with the column.
    list->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
    return list;
}

// Fills one row in both columns and stores the size as the number key, so number sorts follow size
// and not the shown text; the row key is stored too, and rowKeysKeepTheirLow24Bits shows that only
// its low 24 bits are kept.
void AddRow(CMyListCtrl& list, const QString& name, int64_t size, int key) {
    const int row = list.AppendRow(name);
    list.SetItemText(row, 1, QString::number(size));
    // Row -1 is passed here, not row; every sort test built on AddRow expects the key on the row
    // just appended.
    list.SetSortNumber(-1, 1, size);
    list.SetRowKey(row, key);
}

// Reads the shown texts of one column in the current row order; each sort check compares this
// list.
QStringList Column(const CMyListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row) texts << list.ItemText(row, column);
    return texts;
}

// Middle of a section in header viewport coordinates, taken from the section's current position
// and size, so a click lands inside that section.
QPoint HeaderCentre(CMyListCtrl& list, int column) {
    QHeaderView* header = list.header();
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
}

}  // namespace

class ListTest : public QObject {
    Q_OBJECT

private slots:
    // Each test runs between Begin() and End() of its own home; the export test writes its files
    // under m_home.Dir().
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    // Without case, "alpha" is a prefix of "alpha2" and "beta" of "beta0", so Alpha comes before
    // ALPHA2 and beta before Beta0; the descending order is the exact reverse.
    void textColumnsSortWithoutRegardToCase() {
        auto list = NameSizeList();
        for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "Beta0"}) {
            AddRow(*list, name, 0, 0);
        }
        list->SortBy(0, true);
        QCOMPARE(Column(*list, 0), QStringList({"Alpha", "ALPHA2", "beta", "Beta0", "gamma"}));
        list->SortBy(0, false);
        QCOMPARE(Column(*list, 0), QStringList({"gamma", "Beta0", "beta", "ALPHA2", "Alpha"}));
        // The sort key may differ from the shown text.
        list->SetSortText(list->RowCount() - 1, 0, "zzz");
        // After the descending sort the last row shows "Alpha"; with sort text "zzz" it sorts last
        // in ascending order while still showing "Alpha".
        list->SortBy(0, true);
        QCOMPARE(Column(*list, 0).last(), QStringLiteral("Alpha"));
    }

    // The values straddle the 32-bit limit: 2^32+1 cut to 32 bits would become 1 and sort below 5,
    // and 4294967295 read as signed 32 bits would become -1. INT64_MIN, INT64_MAX and -2^33 check
    // the sign across the full range.
    void numberColumnsSortAsSigned64BitValues() {
        auto list = NameSizeList();
        const std::vector<int64_t> values = {
            5,         -3,       (int64_t(1) << 32) + 1, 4294967295LL, -(int64_t(1) << 33), 0,
            INT64_MAX, INT64_MIN};
        for (int64_t value : values) AddRow(*list, "x", value, 0);
        list->SortBy(1, true);
        QStringList expected;
        for (int64_t value : {INT64_MIN, -(int64_t(1) << 33), int64_t(-3), int64_t(0), int64_t(5),
                              int64_t(4294967295LL), (int64_t(1) << 32) + 1, INT64_MAX}) {
            expected << QString::number(value);
        }
        QCOMPARE(Column(*list, 1), expected);
        list->SortBy(1, false);
        // Descending is the exact reverse of ascending, because no two values are equal.
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(Column(*list, 1), expected);

        // A number column sorts by its key, not by the shown text.
        auto sizes = NameSizeList();
        // Sorted by text, "1.5 GB" would come first. The byte keys 921600 < 20971520 < 1610612736
        // give kB, MB, GB.
        for (auto [text, bytes] :
             {std::pair{"1.5 GB", int64_t(1610612736)}, std::pair{"900 kB", int64_t(921600)},
              std::pair{"20 MB", int64_t(20971520)}}) {
            const int row = sizes->AppendRow("x");
            sizes->SetItemText(row, 1, text);
            // Here the row returned by AppendRow is passed explicitly, instead of AddRow's -1.
            sizes->SetSortNumber(row, 1, bytes);
        }
        sizes->SortBy(1, true);
        QCOMPARE(Column(*sizes, 1), QStringList({"900 kB", "20 MB", "1.5 GB"}));
    }

    void columnInsertedBetweenKeepsRowsAndKeys() {
        auto list = NameSizeList();
        AddRow(*list, "b", 1, 0);
        AddRow(*list, "a", 2, 0);
        // InsertColumn returns the new index. Size moves from 1 to 2 and brings its title, cells,
        // type and alignment with it.
        QCOMPARE(list->InsertColumn(1, "Address", 90), 1);
        QCOMPARE(list->ColumnCount(), 3);
        QCOMPARE(list->ColumnTitle(2), QStringLiteral("Size"));
        QCOMPARE(list->ItemText(0, 2), QStringLiteral("1"));
        QCOMPARE(list->ColumnType(2), int(CMyListCtrl::COLUMN_NUMBER));
        // Only the horizontal bits are compared, because the alignment role may also carry
        // vertical flags.
        QCOMPARE(list->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignRight));
        // Sizes are b=1 and a=2, so a descending sort on column 2 gives a, b only if the number
        // keys moved with their column.
        list->SortBy(2, false);  // the number keys moved with their column
        QCOMPARE(Column(*list, 0), QStringList({"a", "b"}));
        list->SortBy(0, false);
        QCOMPARE(Column(*list, 0), QStringList({"b", "a"}));
    }

    // The list starts unsorted. The first click on column 0 sorts ascending, a second click on the
    // same column flips the order, and a click on another column starts ascending.
    void headerClicksToggleAndStartAscending() {
        auto list = NameSizeList();
        AddRow(*list, "b", 1, 0);
        AddRow(*list, "a", 3, 0);
        AddRow(*list, "c", 2, 0);
        list->show();
        // The list is shown and exposed first, so the header has real section geometry for
        // HeaderCentre.
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        struct Click {
            int column;
            int sortColumn;
            bool ascending;
            QStringList names;
        };
        const Click clicks[] = {
            {0, 0, true, {"a", "b", "c"}},  {0, 0, false, {"c", "b", "a"}},
            {1, 1, true, {"b", "c", "a"}},  // another column always starts ascending
            {1, 1, false, {"a", "c", "b"}}, {0, 0, true, {"a", "b", "c"}},
        };
        for (const Click& click : clicks) {
            QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                              HeaderCentre(*list, click.column));
            QCOMPARE(list->SortColumn(), click.sortColumn);
            QCOMPARE(list->SortAscending(), click.ascending);
            // The header's sort indicator must show the same column and order as SortColumn and
            // SortAscending after each click.
            QCOMPARE(list->header()->sortIndicatorSection(), click.sortColumn);
            QCOMPARE(list->header()->sortIndicatorOrder(),
                     click.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            QCOMPARE(Column(*list, 0), click.names);
        }
    }

    void refillKeepsSortScrollAndSelection() {
        auto list = NameSizeList();
        // At 200 pixels high, 120 rows cannot all fit, so scrollTo really moves the top row.
        list->resize(300, 200);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // Each refill adds the same 120 rows in another order: row i gets key (i+offset)%120, the
        // name host plus that key padded to three digits, and size key*10. Name, size and key
        // always stay together.
        auto fill = [&](int offset) {
            list->DeleteAllRows();
            for (int i = 0; i < 120; ++i) {
                const int key = (i + offset) % 120;
                AddRow(*list, QString("host%1").arg(key, 3, 10, QChar('0')), key * 10, key);
            }
        };
        fill(0);
        // Descending by size puts host119 at row 0 and host000 at row 119, so row 50 holds key
        // 119-50 = 69.
        list->SortBy(1, false);
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("host119"));
        list->scrollTo(list->model()->index(40, 0), QAbstractItemView::PositionAtTop);
        list->SelectRow(list->RowCount() - 1);  // host000
        list->SelectRow(50, false);
        // SelectRow with false keeps the earlier selection, and SelectedRows lists rows in
        // ascending order.
        QCOMPARE(list->SelectedRows(), (std::vector<int>{50, 119}));

        // The refill of the main window: other row order, then the saved state comes back.
        list->RememberTopRow();
        // 69 is the key of row 50, the row selected last, not host000's key 0. Only that one key
        // comes back after the refill, so afterwards only row 50 is selected.
        QCOMPARE(list->RememberSelection(CMyListCtrl::SELECT_BY_KEY), 69);
        fill(37);
        // With -1 the list sorts again by its stored column and order: the rows come out
        // descending by size although true is passed.
        list->SortBy(-1, true);
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("host119"));
        QCOMPARE(list->ItemText(119, 0), QStringLiteral("host000"));
        list->RestoreSelection();
        list->RestoreTopRow();
        QCOMPARE(list->SelectedRows(), std::vector<int>{50});
        QCOMPARE(list->GetRowKey(50), 69);
        // The remembered top row is restored as a row number: row 40 is again at the top of the
        // viewport.
        QCOMPARE(list->indexAt(QPoint(1, 1)).row(), 40);

        // By index; and nothing selected restores nothing.
        list->SelectRow(7);
        // In index mode the row number itself is returned and restored: row 7 is selected after
        // the refill, whichever host ends up there.
        QCOMPARE(list->RememberSelection(CMyListCtrl::SELECT_BY_INDEX), 7);
        fill(5);
        list->SortBy(-1, true);
        list->RestoreSelection();
        QCOMPARE(list->SelectedRows(), std::vector<int>{7});
        list->clearSelection();
        // With nothing selected, -1 is returned and the later restore selects nothing.
        QCOMPARE(list->RememberSelection(CMyListCtrl::SELECT_BY_KEY), -1);
        list->RestoreSelection();
        QVERIFY(list->SelectedRows().empty());
    }

    void sourceRowsLeaveJoinAndChangeInPlace() {
        // Names and sizes kept by their owner, as the process list keeps its rows.
        struct Rows : CMyListCtrl::RowSource {
            // The list takes each row's text and sort number from this vector through the
            // overrides instead of storing its own. Number ignores the column and always returns
            // the size.
            std::vector<std::pair<QString, int64_t>> rows;
            QString Text(int row, int column) const override {
                const auto& r = rows[static_cast<std::size_t>(row)];
                return column == 0 ? r.first : QString::number(r.second);
            }
            int64_t Number(int row, int) const override {
                return rows[static_cast<std::size_t>(row)].second;
            }
        } source;
        auto list = NameSizeList();
        list->resize(300, 200);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // The source is attached while empty, and its 100 rows are then reported with
        // SourceRowsAppended, which gives the list its row count.
        list->SetRowSource(&source);
        for (int i = 0; i < 100; ++i) {
            source.rows.emplace_back(QString("p%1").arg(i, 3, 10, QChar('0')), i);
        }
        list->SourceRowsAppended(100);
        list->SortBy(0, true);
        list->scrollTo(list->model()->index(30, 0), QAbstractItemView::PositionAtTop);
        // The scroll position is saved so the check below can show that the changes in the source
        // leave it alone.
        const int top = list->verticalScrollBar()->value();
        list->SelectRow(20);
        list->SelectRow(60, false);  // p060, the current row

        // p000..p009 and p020 leave; the rest are numbered on; two join; every size grows.
        std::vector<int> left{20};
        for (int i = 0; i < 10; ++i) left.push_back(i);
        std::vector<std::pair<QString, int64_t>> kept;
        for (int i = 0; i < 100; ++i) {
            // Each remaining row keeps its name and gets size i+1000, so every sort number changes
            // in place.
            if (i >= 10 && i != 20) kept.emplace_back(source.rows[std::size_t(i)].first, i + 1000);
        }
        kept.emplace_back("a-new", 1);
        kept.emplace_back("z-new", 2);
        source.rows = kept;
        // The order of calls follows the source: removals by old index first, then the two rows
        // added at the end, then a notice that the remaining values changed, then a new sort by
        // the stored column.
        list->SourceRowsRemoved(left);
        list->SourceRowsAppended(2);
        list->SourceRowsChanged();
        list->SortBy(-1, true);

        // 100 rows less 11 removed plus 2 added gives 91.
        QCOMPARE(list->RowCount(), 91);
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("a-new"));
        QCOMPARE(list->ItemText(1, 0), QStringLiteral("p010"));
        QCOMPARE(list->ItemText(90, 0), QStringLiteral("z-new"));
        const std::vector<int> selected = list->SelectedRows();
        QCOMPARE(selected.size(), std::size_t(1));
        // Selection and current row follow p060 to its new position, and its size 1060 is read
        // fresh from the source.
        QCOMPARE(list->ItemText(selected.front(), 0), QStringLiteral("p060"));
        QCOMPARE(list->ItemText(selected.front(), 1), QStringLiteral("1060"));
        QCOMPARE(list->currentIndex().row(), selected.front());
        QCOMPARE(list->verticalScrollBar()->value(), top);

        // By size, descending: the changed numbers sort.
        list->SortBy(1, false);
        QCOMPARE(list->ItemText(0, 0), QStringLiteral("p099"));
        QCOMPARE(list->ItemText(90, 0), QStringLiteral("a-new"));
        list->SetRowSource(nullptr);
    }

    // Keys keep only their low 24 bits: 0x1234567 becomes 0x234567, the same key as row c, and
    // 0xFFFF+3 is 0x10002. A row past the end reports -1.
    void rowKeysKeepTheirLow24BitsAndSelectAllEqualKeys() {
        auto list = NameSizeList();
        AddRow(*list, "a", 0, 0x1234567);
        AddRow(*list, "b", 0, 0xFFFF + 3);
        AddRow(*list, "c", 0, 0x234567);
        QCOMPARE(list->GetRowKey(0), 0x234567);
        QCOMPARE(list->GetRowKey(1), 0x10002);
        QCOMPARE(list->GetRowKey(7), -1);
        list->SelectRow(2);
        QCOMPARE(list->RememberSelection(CMyListCtrl::SELECT_BY_KEY), 0x234567);
        list->clearSelection();
        // Restoring key 0x234567 selects every row with that key, rows 0 and 2, and makes the
        // first of them current.
        list->RestoreSelection();
        QCOMPARE(list->SelectedRows(), (std::vector<int>{0, 2}));
        QCOMPARE(list->currentIndex().row(), 0);
    }

    void exportWritesHeaderAndRowsInShownOrder() {
        auto list = NameSizeList();
        list->InsertColumn(2, "Note", 80);
        // A type of -1 is given to the Note column; export still writes it, including its empty
        // cell.
        list->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER, -1});
        AddRow(*list, "beta", 20, 0);
        AddRow(*list, "alpha", 10, 0);
        // The rows are still in insertion order here, so row 1 is alpha; after the sort its note
        // is on the first data line.
        list->SetItemText(1, 2, "first");
        list->SortBy(0, true);
        const std::string path = m_home.Dir() / "list.txt";
        QCOMPARE(list->ExportTabSeparated(QString::fromStdString(path)), 0);
        // Cells are separated by tabs and lines end in CRLF. An empty last cell leaves a trailing
        // tab.
        QCOMPARE(ReadFileText(path), std::string("Name\tSize\tNote\r\n"
                                                 "alpha\t10\tfirst\r\n"
                                                 "beta\t20\t\r\n"));
        // -1 when the file cannot be opened (its folder does not exist). -2 for /dev/full, which
        // opens but fails on write.
        QCOMPARE(
            list->ExportTabSeparated(QString::fromStdString(m_home.Dir() / "no/such/dir/x.txt")),
            -1);
        QCOMPARE(list->ExportTabSeparated("/dev/full"), -2);

        // Room for the header only: the first row fails.
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // SIGXFSZ is ignored so that a write past RLIMIT_FSIZE fails with an error instead of
        // ending the test process.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // The limit is the header's length plus 4 bytes: the header fits, but
        // "alpha\t10\tfirst\r\n" does not, so the failure is on the first row.
        small.rlim_cur = std::string("Name\tSize\tNote\r\n").size() + 4;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const int result =
            list->ExportTabSeparated(QString::fromStdString(m_home.Dir() / "cut.txt"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(result, -3);
    }

    void columnWidthsGoToTheStore() {
        auto list = NameSizeList();
        list->InsertColumn(2, "Note", 60);
        // Widths are saved as one string of numbers separated by spaces, in column order; the
        // expected value is "150 100 60".
        list->SaveColumnWidths("ColumnWidth", kKey);
        CRegistry reg;
        QCOMPARE(reg.Open(HKEY_CURRENT_USER, "%s", kKey.c_str()), 0L);
        std::string text;
        // The default "missing" would show up if the value had not been written.
        reg.ReadString("ColumnWidth", text, "missing");
        QCOMPARE(text, std::string("150 100 60"));

        struct Case {
            const char* stored;
            std::vector<int> widths;
        };
        // Widths are reset to 150, 100, 60 before each case, so each case shows which columns the
        // stored text changes: whitespace including tabs is skipped, extra numbers are ignored,
        // 65636 - 65536 gives 100, and an empty string changes nothing.
        const Case cases[] = {
            {"90 70", {90, 70, 60}},  // fewer numbers than columns
            {" 10\t20  30 40", {10, 20, 30}},
            {"65636 5", {100, 5, 60}},   // low 16 bits
            {"12 x 99", {12, 100, 60}},  // reading stops at what is not a number
            {"", {150, 100, 60}},
        };
        for (const Case& c : cases) {
            for (int i = 0; i < 3; ++i) list->setColumnWidth(i, std::vector{150, 100, 60}[i]);
            reg.WriteString("ColumnWidth", c.stored);
            list->LoadColumnWidths("ColumnWidth", kKey);
            for (int i = 0; i < 3; ++i) QCOMPARE(list->columnWidth(i), c.widths[i]);
        }
    }

    // Only columns 1 and 2 grow; column 0 keeps its 100 pixels at every size.
    void growingColumnsTakeTheirShareOfTheWidth() {
        CMyListCtrl list;
        list.resize(400, 200);
        list.InsertColumn(0, "A", 100);
        list.InsertColumn(1, "B", 100);
        list.InsertColumn(2, "C", 100);
        list.SetColumnTypes({0, 0, 0});
        list.SetColumnGrowth(1, 50);
        list.SetColumnGrowth(2, 50);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Events are processed so the first layout at 400 pixels is finished before widths are
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(list.columnWidth(1), 100);

        list.resize(500, 200);
        // QTRY_COMPARE polls because widths change only when the resize is handled. 100 extra
        // pixels split 50/50 give 150 each.
        QTRY_COMPARE(list.columnWidth(2), 150);
        QCOMPARE(list.columnWidth(1), 150);
        QCOMPARE(list.columnWidth(0), 100);
        list.SetColumnGrowth(1, -1.0f);
        list.SetColumnGrowth(2, 100);
        // Growth counts from the first shown size of 400, not from 500: 351 is 49 less, so column
        // 2, which now takes the whole share, goes from 100 to 51.
        list.resize(351, 200);
        QTRY_COMPARE(list.columnWidth(2), 51);
        list.resize(400, 200);
        QTRY_COMPARE(list.columnWidth(2), 100);  // back to the start: back to the initial width
    }

    void theSortedColumnsShadeFollowsThePalette() {
        QPalette light;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        // With a white base and black text the shade is (247, 247, 247).
        QCOMPARE(CMyListCtrl::SortedColumnColour(light), QColor(247, 247, 247));
        // A dark theme keeps a dark strip under its light text.
        const QColor dark = CMyListCtrl::SortedColumnColour(DarkPalette());
        // Under light text the strip stays dark (lightness under 64) but still lighter than the
        // base, so it can be seen.
        QVERIFY(dark.lightness() < 64);
        QVERIFY(dark.lightness() > DarkPalette().color(QPalette::Base).lightness());
    }

    void paintsTheSortedColumnAndTheEmptyHint() {
        auto list = NameSizeList();
        list->SetEmptyText("Click 'Add' below to add hosts.");
        list->SortBy(1, true);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        auto shot = [&] { return list->viewport()->grab().toImage(); };
        // The list is empty, so y 150 is below any row. x is 50 pixels into the sorted Size
        // section, while x 5 is in unsorted Name.
        const int sortedX = list->header()->sectionViewportPosition(1) + 50;
        QImage image = shot();
        const QColor sorted = CMyListCtrl::SortedColumnColour(list->palette());
        QCOMPARE(image.pixelColor(sortedX, 150), sorted);
        QVERIFY(image.pixelColor(5, 150) != sorted);

        // The hint: nothing in the first 13 pixels, text right after.
        const QColor background = image.pixelColor(5, 150);
        // Any pixel that is neither background nor shade counts as ink, so the sorted strip alone
        // never counts as painted text.
        auto inkInRows = [&](const QImage& picture, int from, int to) {
            for (int y = from; y < to; ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    if (c != background && c != sorted) return true;
                }
            }
            return false;
        };
        // No ink above kEmptyTextTop, and some ink in the 20 pixels from there on, places the
        // hint's top edge exactly.
        QVERIFY(!inkInRows(image, 0, CMyListCtrl::kEmptyTextTop));
        QVERIFY(inkInRows(image, CMyListCtrl::kEmptyTextTop, CMyListCtrl::kEmptyTextTop + 20));

        // One row: no hint below it.
        AddRow(*list, "a", 1, 0);
        image = shot();
        const int rowBottom = list->visualRect(list->model()->index(0, 0)).bottom();
        // Once a row exists the hint is no longer drawn: nothing but background or shade below
        // that row.
        QVERIFY(!inkInRows(image, rowBottom + 2, image.height()));
    }

    void signalsForSelectionDoubleClickAndMenu() {
        auto list = NameSizeList();
        AddRow(*list, "a", 1, 0);
        AddRow(*list, "b", 2, 0);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QSignalSpy selection(list.get(), &CMyListCtrl::rowsSelectionChanged);
        QSignalSpy doubled(list.get(), &CMyListCtrl::rowDoubleClicked);
        QSignalSpy menu(list.get(), &CMyListCtrl::rowContextMenu);
        const QPoint second = list->visualRect(list->model()->index(1, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        // A click may emit the selection signal more than once, so only at least one emission is
        // required.
        QVERIFY(selection.count() >= 1);
        QCOMPARE(list->SelectedRows(), std::vector<int>{1});
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(doubled.count(), 1);
        // The double-click signal carries the row, here 1.
        QCOMPARE(doubled.first().first().toInt(), 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, second,
                                list->viewport()->mapToGlobal(second));
        // The context menu event is sent straight to the viewport. The signal carries the global
        // position, not the viewport point.
        QCoreApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().first().toPoint(), list->viewport()->mapToGlobal(second));
    }

private:
    PerTestHome m_home;
};

ORVANE_UI_TEST(ListTest);
#include "controls_list_test.moc"
