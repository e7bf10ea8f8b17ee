// Texts that do not fit: labels and check boxes end in "…" and show the whole text in their
// tool tip; list cells cut short show theirs; the last list column takes the spare width; a
// refill keeps the selection by the rows' texts.
#include <QHeaderView>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "support/UiTest.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyListCtrl.h"

namespace {

const QString kLong =
    "6.1.0-28-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.119-1 (2024-11-22) x86_64 GNU/Linux";

// Asks the widget for its tool tip at a point, as the mouse resting there would; returns the
// text shown, empty when none.
QString TipAt(QWidget* widget, QPoint pos) {
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class FitTest : public QObject {
    Q_OBJECT

private slots:
    void labelsAndCheckBoxesElideAndTellTheWholeText() {
        QWidget window;
        window.resize(400, 100);
        auto* label = new CElidedLabel(&window);
        label->setGeometry(0, 0, 120, 20);
        auto* check = new CElidedCheckBox("Average values", &window);
        check->setGeometry(0, 30, 120, 24);
        check->setToolTip("Show average values.");  // the control's own tip
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        struct Case {
            int width;
            QString text;
            bool elided;
        };
        const Case cases[] = {
            {120, "Up 3 days", false}, {120, kLong, true}, {390, kLong, true}, {120, "", false}};
        for (const Case& c : cases) {
            label->resize(c.width, 20);
            label->SetText(c.text);
            check->resize(c.width, 24);
            check->SetText(c.text);
            // The whole text stays the control's text; only the drawing is cut.
            QCOMPARE(label->text(), c.text);
            QCOMPARE(check->text(), c.text);
            QCOMPARE(label->IsElided(), c.elided);
            QCOMPARE(check->IsElided(), c.elided);
            QCOMPARE(label->toolTip(), c.elided ? c.text : QString());
            QCOMPARE(check->toolTip(),
                     c.elided ? c.text + "\n\nShow average values." : "Show average values.");
        }
        // Widening the window lets the text fit again, and its tip goes.
        label->SetText("Debian GNU/Linux 12 (bookworm)");
        label->resize(60, 20);
        QVERIFY(label->IsElided());
        QCOMPARE(TipAt(label, QPoint(5, 5)), QString("Debian GNU/Linux 12 (bookworm)"));
        label->resize(390, 20);
        QVERIFY(!label->IsElided());
        QCOMPARE(label->toolTip(), QString());

        // The picture ends in the ellipsis instead of a clipped character.
        label->resize(120, 20);
        label->SetText(kLong);
        QImage cut(label->size(), QImage::Format_ARGB32);
        cut.fill(Qt::white);
        label->render(&cut);
        CElidedLabel reference;
        reference.resize(120, 20);
        reference.setFont(label->font());
        reference.SetText(label->fontMetrics().elidedText(kLong, Qt::ElideRight, 120));
        QImage expected(reference.size(), QImage::Format_ARGB32);
        expected.fill(Qt::white);
        reference.render(&expected);
        QCOMPARE(cut, expected);
    }

    void listCellsCutShortShowTheirWholeText() {
        CMyListCtrl list;
        list.resize(300, 200);
        list.InsertColumn(0, "Name", 80);
        list.InsertColumn(1, "Value", 100, Qt::AlignRight);
        list.SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
        list.setToolTip("The hosts.");
        list.AppendRow("host");
        list.SetItemText(0, 1, "5 %");
        list.AppendRow("a-very-long-host-name.example.org");
        list.SetItemText(1, 1, "Failed to connect to host 'a-very-long-host-name'.");
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        auto centre = [&](int row, int column) {
            return list.visualRect(list.model()->index(row, column)).center();
        };
        QCOMPARE(TipAt(list.viewport(), centre(1, 0)),
                 QString("a-very-long-host-name.example.org"));
        QCOMPARE(TipAt(list.viewport(), centre(1, 1)),
                 QString("Failed to connect to host 'a-very-long-host-name'."));
        // A cell that fits shows no tip of its own: the list's tip, if any, shows instead.
        QString fits = TipAt(list.viewport(), centre(0, 0));
        QVERIFY2(fits.isEmpty() || fits == "The hosts.", qPrintable(fits));
    }

    void theLastColumnTakesTheSpareWidth() {
        CMyListCtrl list;
        list.resize(300, 200);
        list.InsertColumn(0, "Name", 100);
        list.InsertColumn(1, "Value", 60, Qt::AlignRight);
        list.SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
        list.SetColumnGrowth(0, 50);
        list.SetLastColumnFills(true);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView* header = list.header();
        auto rightEdge = [&] { return header->sectionPosition(1) + header->sectionSize(1); };
        QTRY_COMPARE(rightEdge(), list.viewport()->width());
        QCOMPARE(list.columnWidth(0), 100);

        // Twice as wide: the first column takes half the change, the last one the rest.
        list.resize(600, 200);
        QTRY_COMPARE(list.columnWidth(0), 250);
        QTRY_COMPARE(rightEdge(), list.viewport()->width());
        list.resize(300, 200);
        QTRY_COMPARE(list.columnWidth(0), 100);
        QTRY_COMPARE(rightEdge(), list.viewport()->width());
    }

    void aRefillKeepsTheSelectionByText() {
        CMyListCtrl list;
        list.resize(300, 200);
        list.InsertColumn(0, "Name", 150);
        list.InsertColumn(1, "Value", 100, Qt::AlignRight);
        list.SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
        list.SortBy(0, true);
        auto fill = [&](const QStringList& names) {
            list.DeleteAllRows();
            for (const QString& name : names) list.AppendRow(name);
            list.SortBy(-1, true);
        };
        auto selectedTexts = [&] {
            QStringList texts;
            for (int row : list.SelectedRows()) texts << list.ItemText(row, 0);
            return texts;
        };
        fill({"bash", "cron", "sshd", "systemd", "xterm"});
        list.SelectRow(2);         // sshd
        list.SelectRow(4, false);  // xterm, the current row
        QCOMPARE(list.RememberSelection(CMyListCtrl::SELECT_BY_TEXT), 2);

        struct Case {
            QStringList names;
            QStringList selected;
            QString current;
        };
        const Case cases[] = {
            // New processes above move the rows; the names stay selected.
            {{"agetty", "bash", "chrony", "cron", "sshd", "systemd", "xterm"},
             {"sshd", "xterm"},
             "xterm"},
            // The current row's process ended: the current row goes to the other one.
            {{"bash", "cron", "sshd", "systemd"}, {"sshd"}, "sshd"},
            // None left: nothing selected.
            {{"bash", "cron"}, {}, ""},
        };
        for (const Case& c : cases) {
            fill(c.names);
            list.RestoreSelection();
            QCOMPARE(selectedTexts(), c.selected);
            if (c.current.isEmpty()) continue;
            QCOMPARE(list.ItemText(list.currentIndex().row(), 0), c.current);
        }
        // Rows of one text are told apart by their names: only the chosen one comes back.
        auto fillNamed = [&](const QStringList& names) {
            list.DeleteAllRows();
            for (const QString& name : names) {
                list.AppendRow(name.section('#', 0, 0));
                list.SetRowName(-1, name);
            }
        };
        fillNamed({"bash#0", "bash#1", "cron#0"});
        list.SelectRow(1);
        QCOMPARE(list.RememberSelection(CMyListCtrl::SELECT_BY_TEXT), 1);
        fillNamed({"bash#1", "bash#0", "bash#2", "cron#0"});
        list.RestoreSelection();
        QCOMPARE(list.SelectedRows(), std::vector<int>{0});
        QCOMPARE(list.RowName(0), QString("bash#1"));

        list.clearSelection();
        QCOMPARE(list.RememberSelection(CMyListCtrl::SELECT_BY_TEXT), -1);
        fill({"bash", "sshd"});
        list.RestoreSelection();
        QVERIFY(list.SelectedRows().empty());
    }
};

ORVANE_UI_TEST(FitTest);
#include "controls_fit_test.moc"
