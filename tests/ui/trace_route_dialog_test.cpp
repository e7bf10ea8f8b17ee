// The Trace Route window over the namespace chain of tests/servers/netns.sh (the test runs
// itself again inside the chain's client): live rows with names, sorting kept across the
// rebuilds, Refresh and Close during a trace, the unresolvable host, placement. Without the
// chain (not root) only what 127.0.0.1 can show is checked.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "config/Settings.h"
#include "nettools/TraceRoute.h"
#include "support/TempDir.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/TraceRouteDlg.h"

namespace {

using Dlg = CTraceRouteDlg;

// Gives the prefix of the test namespace names, such as "<tag>-r2" and "<tag>-client", and falls
// back to "orvt" when the variable is unset or empty.
std::string Tag() {
    const char* tag = std::getenv("ORVANE_NETNS_TAG");
    return tag && *tag ? tag : "orvt";
}

// Only presence matters, so main sets the variable before re-running the test inside the client
// namespace, and the re-run process does not try to enter it again.
bool InChain() {
    return std::getenv("ORVANE_IN_CHAIN") != nullptr;
}

// Collects the text of every column of one row, in column order, so a whole row can be compared at
// once.
QStringList Row(CMyListCtrl& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.ColumnCount(); ++column) texts << list.ItemText(row, column);
    return texts;
}

// True once no row still shows the "Resolving..." placeholder in its name column; an empty list
// counts as named.
bool AllNamed(CMyListCtrl& list) {
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.ItemText(row, Dlg::kNameColumn) == "Resolving...") return false;
    return true;
}

QPushButton* Button(Dlg& dialog, int id) {
    return qobject_cast<QPushButton*>(dialog.Control(id));
}

// Polls every millisecond for a modal widget of type T and answers the first one found; it gives
// up after 100000 polls, so it must be armed before the blocking exec() it waits on.
template <typename T>
void WhenModal(std::function<void(T*)> answer, int turnsLeft = 100000) {
    QTimer::singleShot(1, [answer, turnsLeft] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(window);
        } else if (turnsLeft > 0) {
            WhenModal<T>(answer, turnsLeft - 1);
        }
    });
}

// Makes router2 silent for a while, so that a trace is still running at its second hop.
class SilentRouter {
public:
    // Adds an nft table inside router2's namespace that drops outgoing ICMP time-exceeded, so the
    // second hop never answers; ok() is true only if the command exited with 0.
    SilentRouter() {
        std::string rule = "ip netns exec " + Tag() +
                           "-r2 nft 'add table inet orvt; add chain inet orvt out { type filter "
                           "hook output priority 0 ; } ; add rule inet orvt out icmp type "
                           "time-exceeded drop'";
        m_ok = std::system(rule.c_str()) == 0;
    }
    ~SilentRouter() {
        // Deletes the table only if it was added, so a failed setup does not run a second failing
        // command.
        if (m_ok)
            m_ok = std::system(
                       ("ip netns exec " + Tag() + "-r2 nft delete table inet orvt").c_str()) == 0;
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Takes ICMP away from this process for a while, as an ordinary user is without it: no group
// range for datagram sockets in the namespace, and cap_net_raw out of the effective set
// (threads started meanwhile inherit that).
class NoIcmp {
public:
    // Saves the current group range, then writes "1 0", where a low bound above the high bound
    // admits no group to datagram ICMP sockets; raw capability removal decides ok().
    NoIcmp() {
        m_range = Read();
        Write("1 0");
        m_ok = SetRaw(false);
    }
    // Restores the capability and the saved range whether or not setup succeeded.
    ~NoIcmp() {
        SetRaw(true);
        Write(m_range);
    }
    bool ok() const { return m_ok; }

private:
    static constexpr const char* kRange = "/proc/sys/net/ipv4/ping_group_range";
    // Reads the two bounds and rejoins them with a space, the form Write puts back.
    static std::string Read() {
        std::ifstream in(kRange);
        std::string low, high;
        in >> low >> high;
        return low + " " + high;
    }
    static void Write(const std::string& value) { std::ofstream(kRange) << value << "\n"; }
    static bool SetRaw(bool on) {
        // Version 3 of the capability interface uses two 32-bit data words; CAP_NET_RAW lies in
        // the first, so only data[0] is touched.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        // Only the effective bit changes, so the permitted set keeps the capability and the
        // destructor can raise it again.
        if (on) {
            data[0].effective |= 1u << CAP_NET_RAW;
        } else {
            data[0].effective &= ~(1u << CAP_NET_RAW);
        }
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    std::string m_range;
    bool m_ok = false;
};

}  // namespace

class TraceRouteDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh temporary XDG home, so saved settings such as the window placement do
    // not carry from one test to the next.
    void init() {
        m_dir = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedXdgHome>(*m_dir);
    }
    void cleanup() {
        // No trace thread of a test outlives it.
        QTRY_COMPARE_WITH_TIMEOUT(TraceThreadsRunning(), 0, 15000);
        m_home.reset();
        m_dir.reset();
    }

    void finishedTraceListsEveryHopWithItsName() {
        // Without the chain, only the loopback address can be traced.
        const QString target = InChain() ? "target.chain.test" : "127.0.0.1";
        Dlg dialog(target);
        CMyListCtrl* list = dialog.List();
        QCOMPARE(dialog.windowTitle(), "Trace Route [" + target + "]");
        QStringList headers;
        for (int column = 0; column < list->ColumnCount(); ++column)
            headers << list->ColumnTitle(column);
        QCOMPARE(headers, QStringList({"Hop", "Host Name", "IP Address", "Min", "Avg", "Max"}));
        QCOMPARE(list->EmptyText(), QString("Resolving IP address for host..."));
        dialog.show();
        QSignalSpy ended(&dialog, &Dlg::traceEnded);
        // Waits for the end of the trace, then for reverse lookups, which may still arrive after
        // it.
        QVERIFY(ended.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(AllNamed(*list), 10000);

        struct Hop {
            const char* name;
            const char* address;
        };
        std::vector<Hop> expected = {{"localhost", "127.0.0.1"}};
        if (InChain())
            expected = {{"router1.chain.test", "10.77.1.2"},
                        {"router2.chain.test", "10.77.2.2"},
                        {"target.chain.test", "10.77.3.2"}};
        QCOMPARE(list->RowCount(), int(expected.size()));
        for (int row = 0; row < list->RowCount(); ++row) {
            QStringList cells = Row(*list, row);
            QCOMPARE(cells[0], QString::number(row + 1));
            QCOMPARE(cells[1], QString(expected[row].name));
            QCOMPARE(cells[2], QString(expected[row].address));
            // Each of the Min, Avg and Max columns must hold a time in milliseconds, not a star;
            // on failure the whole row is printed.
            for (int column = Dlg::kMinColumn; column <= Dlg::kMaxColumn; ++column)
                QVERIFY2(cells[column].endsWith(" ms"), qPrintable(cells.join('|')));
        }
        QCOMPARE(dialog.ProblemText(), QString());
        if (const char* shot = std::getenv("ORVANE_TEST_SCREENSHOT")) {
            QVERIFY(dialog.grab().save(shot));
        }
    }

    // The user's sort survives every rebuild after a hop or a name.
    void sortIsKeptAcrossRebuilds() {
        if (!InChain()) QSKIP("needs the namespace chain");
        Dlg dialog("10.77.3.2");
        CMyListCtrl* list = dialog.List();
        // The descending hop sort is set before any row exists, so it must survive every rebuild
        // as hops and names arrive.
        list->SortBy(Dlg::kHopColumn, false);
        QSignalSpy ended(&dialog, &Dlg::traceEnded);
        QVERIFY(ended.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(AllNamed(*list), 10000);
        QCOMPARE(list->SortColumn(), int(Dlg::kHopColumn));
        QVERIFY(!list->SortAscending());
        QStringList hops;
        for (int row = 0; row < list->RowCount(); ++row) hops << list->ItemText(row, 0);
        // Three hops, sorted descending, read 3, 2, 1.
        QCOMPARE(hops, QStringList({"3", "2", "1"}));
    }

    // Refresh and Close during a trace return at once; the old trace is heard no more.
    void refreshAndCloseDuringATraceReturnAtOnce() {
        if (!InChain()) QSKIP("needs the namespace chain");
        SilentRouter silent;
        QVERIFY(silent.ok());
        Dlg dialog("10.77.3.2");
        CMyListCtrl* list = dialog.List();
        dialog.show();
        // The first hop answers; the silent second hop keeps the trace running.
        QTRY_COMPARE_WITH_TIMEOUT(list->RowCount(), 1, 10000);

        QElapsedTimer clock;
        clock.start();
        Button(dialog, Dlg::kRefresh)->click();
        // Refresh must not wait for the running trace, which is stuck on the silent hop.
        QVERIFY(clock.elapsed() < 200);
        QCOMPARE(list->RowCount(), 1);  // the old rows stay until the new trace's first hop
        QSignalSpy ended(&dialog, &Dlg::traceEnded);
        QVERIFY(ended.wait(30000));
        // Exactly one end is signalled: the abandoned trace emits nothing.
        QCOMPARE(ended.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(AllNamed(*list), 10000);
        // The silent second hop shows no name, address or times.
        QCOMPARE(Row(*list, 1), QStringList({"2", "N/A", "*", "*", "*", "*"}));
        QCOMPARE(list->RowCount(), 3);

        Button(dialog, Dlg::kRefresh)->click();
        QTRY_VERIFY_WITH_TIMEOUT(TraceThreadsRunning() > 0, 5000);
        QTest::qWait(300);  // into the silent hop
        clock.restart();
        Button(dialog, Dlg::kClose)->click();
        QVERIFY(clock.elapsed() < 200);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Close returned while the trace thread still runs; cleanup waits for it.
        QVERIFY(TraceThreadsRunning() > 0);  // ending in the background
    }

    // Without ICMP every hop shows stars and the window says once, below the list, why.
    void withoutIcmpTheWindowSaysWhy() {
        if (!InChain()) QSKIP("needs the namespace chain");
        NoIcmp none;
        QVERIFY(none.ok());
        Dlg dialog("10.77.3.2");
        QSignalSpy ended(&dialog, &Dlg::traceEnded);
        QVERIFY(ended.wait(30000));
        CMyListCtrl* list = dialog.List();
        // With no reply from any hop the test expects 30 rows, all with stars.
        QCOMPARE(list->RowCount(), 30);
        for (int row = 0; row < list->RowCount(); ++row)
            QCOMPARE(Row(*list, row).mid(1), QStringList({"N/A", "*", "*", "*", "*"}));
        QCOMPARE(dialog.ProblemText(),
                 QString("ICMP is not permitted for this user: allow it with the sysctl "
                         "net.ipv4.ping_group_range or give the program the cap_net_raw "
                         "capability"));
        if (const char* shot = std::getenv("ORVANE_TEST_SCREENSHOT_NO_ICMP")) {
            dialog.show();
            QVERIFY(dialog.grab().save(shot));
        }
    }

    void unresolvableHostSaysSoAndCloses() {
        Dlg dialog("no-such-host.invalid");
        QString text;
        // Armed before exec(), so it clicks OK on the error box that exec() shows.
        WhenModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // Dismissing the error ends the dialog as rejected.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(text, QString("Failed to resolve IP address for host 'no-such-host.invalid'."));
    }

    void placementIsRemembered() {
        {
            // The first dialog is resized, moved and accepted, and is destroyed at the end of the
            // block, so its placement is saved for the next one; only the size is checked.
            Dlg dialog("127.0.0.1");
            dialog.show();
            dialog.resize(700, 450);
            dialog.move(40, 30);
            dialog.accept();
        }
        Dlg again("127.0.0.1");
        QCOMPARE(again.size(), QSize(700, 450));
        again.reject();
    }

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
};

// Runs again inside the chain's client namespace when it exists and this user may enter it.
int main(int argc, char** argv) {
    // Re-running needs root and the namespace file created by the chain script.
    if (!InChain() && ::geteuid() == 0) {
        std::string ns = "/run/netns/" + Tag() + "-client";
        if (::access(ns.c_str(), F_OK) == 0) {
            ::setenv("ORVANE_IN_CHAIN", "1", 1);
            std::vector<char*> args = {const_cast<char*>("ip"), const_cast<char*>("netns"),
                                       const_cast<char*>("exec"), ns.data() + 11};
            // The test's own argv follows, so it runs again unchanged inside the namespace.
            for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
            args.push_back(nullptr);
            ::execvp("ip", args.data());
            ::unsetenv("ORVANE_IN_CHAIN");
        }
    }
    QApplication app(argc, argv);
    TraceRouteDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "trace_route_dialog_test.moc"
