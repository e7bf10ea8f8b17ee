/*
 * Builds the host list's context menu from a HostSelection (number of selected hosts and how many
 * of them are connected), a command callback and, optionally, the host command programs, then
 * checks the menu's actions through a map from command id to action. The checks cover which items
 * are enabled for each selection, the text and tooltip of each remote tool, and the custom
 * command, which is added only when the settings turn it on. The menus are built with a null
 * parent and owned by a unique_ptr, so each check gets a fresh menu.
 */
#include <QtTest>

#include "app/HostCommands.h"
#include "config/Settings.h"
#include "support/UiTest.h"
#include "ui/framework/CommandIds.h"
#include "ui/main/HostContextMenu.h"

// The host list's context menu for 0, 1 and 2 selected hosts, connected or not.
class HostMenuTest : public QObject {
    Q_OBJECT

    static std::map<int, QAction*> Items(QMenu* menu) {
        // Each action is keyed by the int in its data, so two actions with the same id keep only
        // the later one; separators are left out so that one with empty data cannot take key 0.
        std::map<int, QAction*> items;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) items[action->data().toInt()] = action;
        }
        return items;
    }

private slots:
    void connectAndDisconnectFollowTheHostsStateAndSingleHostItemsNeedOneHost() {
        // Items enabled only when exactly one host is selected; for the ids listed in the tools
        // table of the next test, the text shown for each is checked there.
        const int single[] = {32794, 32799, 32800, 32795, 32801, ID_TRACE_ROUTE, ID_ACTIVITY_LOG};
        // Expected state per selection: Connect is enabled while some selected host is not
        // connected (hosts > connected), Disconnect while at least one is; for example {2, 1}
        // enables both, and {0, 0} enables neither.
        const struct {
            HostSelection selection;
            bool connect, disconnect;
        } cases[] = {
            {{0, 0}, false, false}, {{1, 0}, true, false}, {{1, 1}, false, true},
            {{2, 0}, true, false},  {{2, 1}, true, true},  {{2, 2}, false, true},
        };
        for (const auto& c : cases) {
            // The callback does nothing here, since only the enabled states are read.
            std::unique_ptr<QMenu> menu(BuildHostContextMenu(nullptr, c.selection, [](int) {}));
            auto items = Items(menu.get());
            // Names the case in the failure message, for example "2 hosts, 1 connected".
            const QByteArray which = QByteArray::number(c.selection.hosts) + " hosts, " +
                                     QByteArray::number(c.selection.connected) + " connected";
            QVERIFY2(items[ID_CONNECT]->isEnabled() == c.connect, which);
            QVERIFY2(items[ID_DISCONNECT]->isEnabled() == c.disconnect, which);
            // QCOMPARE reports no case name, but the expected value is simply whether one host is
            // selected.
            for (int id : single) QCOMPARE(items[id]->isEnabled(), c.selection.hosts == 1);
        }
    }

    void remoteToolsSayWhatTheyRunHere() {
        // Only the Event Viewer template is set; the other tools keep their defaults, which show
        // up in the expected tooltips below.
        HostCommandPrograms programs;
        programs.SetTemplate(HostCommandKind::EventViewer, "xterm -e ssh #HOSTIP#");
        std::unique_ptr<QMenu> menu(BuildHostContextMenu(
            nullptr, {1, 0}, [](int) {}, &programs));
        // QMenu hides action tooltips unless this is turned on, so the tips checked below would
        // never be seen.
        QVERIFY(menu->toolTipsVisible());
        auto items = Items(menu.get());
        const struct {
            int id;
            const char* text;
            const char* tip;
        } tools[] = {
            {32795, "Event Viewer...",
             "Event Viewer: the host's journal in a terminal over SSH\nRuns: xterm -e ssh "
             "#HOSTIP#"},
            {32799, "Computer Management...",
             "Computer Management: the host's web console (port 9090) in the browser\nRuns: "
             "xdg-open https://#HOSTIP#:9090/system"},
            {32801, "Services...",
             "Services: the services page of the host's web console in the browser"},
            {32800, "Shared Folders...",
             "Shared Folders: the file sharing page of the host's web console in the browser"},
            {32794, "Remote Desktop Connect...", "Remote Desktop: an RDP client"},
        };
        // startsWith lets a tooltip carry more text after the checked part; the Event Viewer tip
        // must end its prefix with the template set above.
        for (const auto& tool : tools) {
            QCOMPARE(items[tool.id]->text(), QString(tool.text));
            QVERIFY2(items[tool.id]->toolTip().startsWith(QString(tool.tip)),
                     qPrintable(items[tool.id]->toolTip()));
        }
    }

    void theCustomCommandShowsWhenTurnedOnAndRunsItsNumber() {
        // The setting is turned off first so the check does not depend on what an earlier test
        // left; count then finds no action with id 57400.
        AppSettings().m_bCustomHostCmd = 0;
        std::unique_ptr<QMenu> without(BuildHostContextMenu(nullptr, {1, 0}, [](int) {}));
        QVERIFY(!Items(without.get()).count(57400));

        AppSettings().m_bCustomHostCmd = 1;
        AppSettings().SetCustomHostCmdName("Ping Host...");
        int ran = 0;
        // The callback records the id it is given, so triggering the action shows which command
        // number it sends.
        std::unique_ptr<QMenu> with(
            BuildHostContextMenu(nullptr, {1, 0}, [&](int id) { ran = id; }));
        QAction* custom = Items(with.get())[57400];
        QVERIFY(custom);
        QCOMPARE(custom->text(), QString("Ping Host..."));
        // The custom command is the menu's last action.
        QCOMPARE(with->actions().last(), custom);
        custom->trigger();
        QCOMPARE(ran, 57400);
        // Turned off again so tests run later see the menu without the custom command.
        AppSettings().m_bCustomHostCmd = 0;
    }
};

ORVANE_UI_TEST(HostMenuTest);
#include "host_menu_test.moc"
