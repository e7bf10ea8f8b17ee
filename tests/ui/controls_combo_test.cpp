// The history combo box: entries kept in the store by prefix and index, Delete in the open
// list, data lookups and sorted adding.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QtTest>
#include <map>
#include <memory>

#include "config/Registry.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyComboBox.h"

namespace {

// The store key the history is saved under; entries are named by prefix plus index, e.g. Host0,
// Host1.
const std::string kKey = "Software\\Quenbury\\Orvane\\Settings\\Add Host";

// Returns only the names that read successfully; if the key cannot be opened, the map is empty. An
// absent name is thus missing from the map, not an empty string.
std::map<std::string, std::string> StoredValues(const std::vector<std::string>& names) {
    std::map<std::string, std::string> values;
    CRegistry reg;
    if (reg.Open(HKEY_CURRENT_USER, "%s", kKey.c_str()) != ERROR_SUCCESS) return values;
    for (const std::string& name : names) {
        std::string text;
        if (reg.ReadString(name.c_str(), text, "") == ERROR_SUCCESS) values[name] = text;
    }
    return values;
}

QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

}  // namespace

class ComboTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    // Saving A, B, then A again stores each once; an empty value after the last entry ends the
    // list.
    void historySurvivesDeleteAndSave() {
        CMyComboBox combo;
        combo.setEditable(true);
        combo.LoadHistory("Host", kKey);
        QCOMPARE(combo.count(), 0);
        combo.setEditText("A");
        combo.SaveHistory("Host", kKey);
        combo.setEditText("B");
        combo.SaveHistory("Host", kKey);
        combo.setEditText("A");  // already listed: not added twice
        combo.SaveHistory("Host", kKey);
        using Values = std::map<std::string, std::string>;
        // Host2 holds the empty end marker and Host3 was never written.
        QCOMPARE(StoredValues({"Host0", "Host1", "Host2", "Host3"}),
                 (Values{{"Host0", "A"}, {"Host1", "B"}, {"Host2", ""}}));

        CMyComboBox later;
        later.setEditable(true);
        later.show();
        later.LoadHistory("Host", kKey);
        QCOMPARE(Items(later), QStringList({"A", "B"}));

        // Delete in the open list removes the highlighted entry; the store follows on save.
        later.showPopup();
        QTRY_VERIFY(later.view()->isVisible());
        later.view()->setCurrentIndex(later.model()->index(0, 0));
        QTest::keyClick(later.view(), Qt::Key_Delete);
        QCOMPARE(Items(later), QStringList({"B"}));
        QCOMPARE(StoredValues({"Host0"}).at("Host0"), std::string("A"));
        later.hidePopup();
        later.setEditText("");
        // Saving only B moves it to Host0, and the empty Host1 now ends the list.
        later.SaveHistory("Host", kKey);
        QCOMPARE(StoredValues({"Host0", "Host1", "Host2"}),
                 (Values{{"Host0", "B"}, {"Host1", ""}, {"Host2", ""}}));

        // Delete with the list closed is the edit field's own.
        later.setEditText("xyz");
        // Home then Delete removes the first character, turning xyz into yz.
        QTest::keyClick(later.lineEdit(), Qt::Key_Home);
        QTest::keyClick(later.lineEdit(), Qt::Key_Delete);
        QCOMPARE(Items(later), QStringList({"B"}));
        QCOMPARE(later.currentText(), QStringLiteral("yz"));
    }

    // The 600 Email values are cut at m_nMaxHistory (500, going by the itemText(499) check), and
    // "stale" is cleared first. The empty IP Address1 ends the load, so IP Address2 is never read.
    // A prefix with no values leaves the combo empty.
    void loadingStopsAtTheEndOrTheLimit() {
        {
            CRegistry reg;
            QCOMPARE(reg.Create(HKEY_CURRENT_USER, "%s", kKey.c_str()), 0L);
            for (int i = 0; i < 600; ++i) {
                reg.WriteString(("Email" + std::to_string(i)).c_str(), "m" + std::to_string(i));
            }
            reg.WriteString("IP Address0", "10.*.*.*");
            reg.WriteString("IP Address1", "");
            reg.WriteString("IP Address2", "after the end");
        }
        CMyComboBox combo;
        combo.addItem("stale");
        combo.LoadHistory("Email", kKey);
        QCOMPARE(combo.count(), CMyComboBox::m_nMaxHistory);
        QCOMPARE(combo.itemText(499), QStringLiteral("m499"));
        combo.LoadHistory("IP Address", kKey);
        QCOMPARE(Items(combo), QStringList({"10.*.*.*"}));
        combo.LoadHistory("Nothing", kKey);
        QCOMPARE(combo.count(), 0);
    }

    void itemsCarryData() {
        CMyComboBox combo;
        // AddItem returns the new item's index.
        QCOMPARE(combo.AddItem("server1", 4), 0);
        QCOMPARE(combo.AddItem("server2", 7), 1);
        QCOMPARE(combo.SelectByData(7), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("server2"));
        // With no item holding the data, -1 comes back and the selection stays where it was.
        QCOMPARE(combo.SelectByData(5), -1);
        QCOMPARE(combo.currentIndex(), 1);

        CMyComboBox sorted;
        // Sorted adding ignores case, so Alpha comes before bravo and Beta goes in at index 1.
        sorted.SetSorted(true);
        for (const char* text : {"delta", "Alpha", "charlie", "bravo"}) sorted.AddItem(text, 0);
        QCOMPARE(Items(sorted), QStringList({"Alpha", "bravo", "charlie", "delta"}));
        QCOMPARE(sorted.AddItem("Beta", 9), 1);
    }

private:
    // Begin and End bracket each test, so each one starts with its own store.
    PerTestHome m_home;
};

ORVANE_UI_TEST(ComboTest);
#include "controls_combo_test.moc"
