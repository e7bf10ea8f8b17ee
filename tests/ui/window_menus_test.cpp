// The main window's menus and the tray's: a mnemonic on every item, unique in its menu; the
// Data Sources window from the Database menu; Connect All Hosts for a session opened without
// connecting, and the hint that names it; the tray's Maximize whenever the window is not
// maximised.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <memory>

#include "rules/Host.h"
#include "session/Session.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/DataSourcesDlg.h"
#include "ui/framework/CommandIds.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/tray/SystemTray.h"

namespace {

// The mnemonic letter of a menu text, or 0: "Save &As..." gives 'a', "&&" is a literal '&'.
QChar Mnemonic(const QString& text) {
    // A '&' followed by another '&' is skipped as a literal; otherwise the next character,
    // lower-cased, is the mnemonic, so a trailing '&' gives none.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Every item of menu, and of the menus below it, has a mnemonic of its own in its menu.
void CheckMnemonics(const QMenu* menu) {
    // Each letter used in this menu maps to the item text using it, so a failure names both items.
    QMap<QChar, QString> taken;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QChar letter = Mnemonic(action->text());
        QVERIFY2(!letter.isNull(), qPrintable(menu->title() + ": " + action->text()));
        QVERIFY2(!taken.contains(letter),
                 qPrintable(menu->title() + ": " + action->text() + " and " + taken.value(letter)));
        taken.insert(letter, action->text());
        // A submenu is checked on its own, with its own set of letters.
        if (action->menu()) CheckMnemonics(action->menu());
    }
}

}  // namespace

class WindowMenusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
    // Declared before m_session because members are initialised in declaration order and m_session
    // takes its address.
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    std::unique_ptr<COrvaneDlg> m_window;

    QMenuBar* MenuBar() const { return m_window->findChild<QMenuBar*>(); }

    // Finds an item by the command id in its data(), searching only the menus directly under the
    // menu bar, not their submenus.
    QAction* MenuItem(int commandId) const {
        for (QAction* title : MenuBar()->actions()) {
            for (QAction* item : title->menu()->actions()) {
                if (!item->isSeparator() && item->data().toInt() == commandId) return item;
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        m_dir = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedXdgHome>(*m_dir);
        // As a session file opens without connecting: a host that is not connected.
        QCOMPARE(m_session.AddHost("localhost", "", "", false, false), 0);
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() {
        // The window goes first; after Close, up to 15 seconds are allowed for all threads to
        // finish before the temporary home is removed.
        m_window.reset();
        m_session.Close();
        QVERIFY(CPDH::WaitForAllThreads(std::chrono::seconds(15)));
        m_home.reset();
        m_dir.reset();
    }

    void everyMenuHasUniqueMnemonics() {
        QMap<QChar, QString> titles;
        for (QAction* title : MenuBar()->actions()) {
            const QChar letter = Mnemonic(title->text());
            QVERIFY2(!letter.isNull() && !titles.contains(letter), qPrintable(title->text()));
            titles.insert(letter, title->text());
            CheckMnemonics(title->menu());
        }
        // Five top-level menus, each with its own letter; the tray menu is then checked the same
        // way.
        QCOMPARE(titles.size(), 5);
        CheckMnemonics(m_window->Tray().Menu());
    }

    void dataSourcesOpenFromTheDatabaseMenu() {
        QAction* item = MenuItem(ID_DATA_SOURCES);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Data &Sources..."));
        bool opened = false;
        // If the item opens the dialog modally, trigger() blocks in its event loop; this zero
        // timer runs there, notes the dialog and rejects it so that trigger() returns.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<CDataSourcesDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        item->trigger();
        QVERIFY(opened);
    }

    void aDisconnectedSessionNamesConnectAllAndItConnectsEveryHost() {
        CHost* host = m_session.GetHost(0);
        QVERIFY(!host->m_bDataValid);
        // Refreshes the process list at once, so its empty text names the Connect All Hosts item
        // while the host has no data.
        m_window->RefreshNow();
        QVERIFY2(m_window->ProcessList()->EmptyText().contains("Network > Connect All Hosts"),
                 qPrintable(m_window->ProcessList()->EmptyText()));

        QAction* connectAll = MenuItem(ID_CONNECT_ALL);
        QVERIFY(connectAll);
        QCOMPARE(connectAll->shortcut(), QKeySequence("Ctrl+K"));
        connectAll->trigger();
        // Connecting is asynchronous: up to 10 seconds for data, then the hint must go.
        QTRY_VERIFY_WITH_TIMEOUT(host->m_bDataValid, 10000);
        QTRY_VERIFY(!m_window->ProcessList()->EmptyText().contains("Connect All"));

        // Disconnect All brings the hint back once the host stops running.
        MenuItem(ID_DISCONNECT_ALL)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!host->m_bRunning, 10000);
        QTRY_VERIFY(m_window->ProcessList()->EmptyText().contains("Connect All"));
    }

    void trayMaximizeIsOfferedUnlessTheWindowIsMaximised() {
        QAction* maximize = m_window->Tray().Action(ID_MAXIMIZE);
        QVERIFY(maximize);
        // Emitting aboutToShow lets the tray update its items as it would before showing the menu;
        // the lambda returns whether Maximize is then enabled.
        auto offered = [&] {
            emit m_window->Tray().Menu()->aboutToShow();
            return maximize->isEnabled();
        };
        m_window->showNormal();
        QVERIFY(offered());
        maximize->trigger();
        QTRY_VERIFY(m_window->isMaximized());
        QVERIFY(!offered());
        // A minimised window is not maximised, so Maximize is offered again.
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        QVERIFY(offered());
        m_window->showNormal();
    }
};

ORVANE_UI_TEST(WindowMenusTest);
#include "window_menus_test.moc"
