// The Host Commands page of the Settings dialog: the programs of the host list's context menu
// shown from the store, edited and written into the programs object only on OK (and saved by
// the caller); lines that cannot be split refused naming the command; the defaults put back;
// Test running the line as it stands for a typed host with real processes, and saying why
// when the program is missing, cannot be split or fails after it started.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <array>
#include <filesystem>

#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/ElidedText.h"
#include "ui/framework/StringTable.h"
#include "ui/settings/HostCommandsPage.h"

// Registers HostCommandKind with Qt's meta-type system, so the QTest data columns and QFETCH below
// can hold it.
Q_DECLARE_METATYPE(HostCommandKind)

namespace {

// The commands the page edits, in menu order.
constexpr std::array kCommands = {
    HostCommandKind::RemoteDesktop, HostCommandKind::ComputerManagement,
    HostCommandKind::SharedFolders, HostCommandKind::EventViewer, HostCommandKind::Services};

// Reads the stored template of each command in kCommands order: index 0 is RemoteDesktop and index
// 4 is Services. Comparing two such arrays checks all five commands at once.
std::array<std::string, kCommands.size()> Templates(const HostCommandPrograms& programs) {
    std::array<std::string, kCommands.size()> texts;
    for (std::size_t i = 0; i < kCommands.size(); ++i) texts[i] = programs.Template(kCommands[i]);
    return texts;
}

// Programs that differ from the defaults, one per command.
HostCommandPrograms OwnPrograms() {
    // Starts from a default-constructed object and overwrites every command, so none of the five
    // keeps its default text.
    HostCommandPrograms programs;
    for (HostCommandKind kind : kCommands) {
        // Each template embeds the enum's integer value. A kind whose value is 2, for example,
        // gets "tool-2 --host #HOSTIP#", so the five lines differ from one another as well as from
        // the defaults.
        programs.SetTemplate(kind,
                             "tool-" + std::to_string(static_cast<int>(kind)) + " --host #HOSTIP#");
    }
    return programs;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The visible message boxes that are not modal: failures noticed after a program started.
QList<QMessageBox*> LateBoxes() {
    // Collects only visible top-level QMessageBox windows. The page's own messages go through the
    // sink and are never shown, so any box found here was shown outside the sink.
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    }
    return boxes;
}

}  // namespace

class HostCommandsPageTest : public QObject {
    Q_OBJECT

    PerTestHome m_home;
    // Every text sent to the page's message sink, in order; init clears it so each test sees only
    // its own messages.
    QStringList m_messages;

    MessageSink Sink() {
        // The sink records the text and answers Ok without showing anything, so a refusal never
        // blocks the test in a modal loop.
        return [this](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            m_messages << text;
            return QMessageBox::Ok;
        };
    }

    // An executable shell script in the test's folder.
    std::string Script(const std::string& name, const std::string& body) {
        // The script lives in the per-test home, which End removes in cleanup.
        const std::string path = m_home.Dir() / name;
        WriteFileText(path, "#!/bin/sh\n" + body);
        // owner_all gives read, write and execute to the owner only, which is enough for the page
        // to start the script directly by its path.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

private slots:
    void init() {
        // Begin gives each test its own home folder, so stored programs and scripts do not carry
        // over between tests.
        m_home.Begin();
        m_messages.clear();
    }
    void cleanup() {
        // Closes any non-modal failure box a test left open, so LateBoxes starts empty in the next
        // test.
        for (QMessageBox* box : LateBoxes()) box->close();
        m_home.End();
    }

    void templatesAreShownEditedAndAcceptedIntoTheProgramsObject() {
        // Saving OwnPrograms first makes the stored templates differ from the defaults. The edit
        // texts below can then only match if the page read them from the programs object.
        OwnPrograms().Save();
        HostCommandPrograms programs;
        programs.Load();
        const auto stored = Templates(programs);
        // The page reads the templates from the object it is given at construction; only Accept
        // writes back into it.
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());

        // The page lists exactly the five commands, in menu order.
        QCOMPARE(page.Commands(), std::vector<HostCommandKind>(kCommands.begin(), kCommands.end()));
        QStringList labels;
        // Gathers every elided label's text once, so command names and tag names can be looked up
        // by their contents.
        for (auto* label : page.findChildren<CElidedLabel*>()) labels << label->text();
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            const HostCommandInfo& info = HostCommandFor(kCommands[i]);
            QLineEdit* edit = page.TemplateEdit(kCommands[i]);
            QVERIFY(edit);
            QCOMPARE(edit->text(), Q(stored[i]));
            QCOMPARE(edit->toolTip(), QString::fromUtf8(info.description));
            QVERIFY(page.TestButton(kCommands[i]));
            // The menu text without its ellipsis: a label, not a command.
            const QString name = QString::fromUtf8(info.menuText).remove("...");
            QVERIFY2(labels.contains(name), qPrintable(labels.join(", ")));
        }
        // Custom has no row, so the page returns no edit for it.
        QVERIFY(!page.TemplateEdit(HostCommandKind::Custom));
        // Each host tag name is shown as a label on the page.
        for (const char* tag : kHostTags) QVERIFY(labels.contains(tag));

        // Quotes, a query string and a blank inside the URL show that the edit keeps the text
        // verbatim and does not split it.
        const std::string services = "xdg-open 'https://#HOSTIP#:9090/system/services?a=1 b'";
        const std::string events = "xterm -e ssh -- #USER@HOSTIP# \"journalctl -f\"";
        page.TemplateEdit(HostCommandKind::Services)->setText(Q(services));
        page.TemplateEdit(HostCommandKind::EventViewer)->setText(Q(events));
        // Nothing reaches the object before OK.
        QVERIFY(Templates(programs) == stored);

        // Both new lines split cleanly, so Accept succeeds without any message.
        QVERIFY(page.Accept());
        QVERIFY(m_messages.isEmpty());
        // Indexes follow kCommands order: EventViewer is 3 and Services is 4, so only those two
        // entries change.
        auto expected = stored;
        expected[4] = services;
        expected[3] = events;
        QVERIFY(Templates(programs) == expected);
        // The caller saves: the page never writes the store itself.
        const std::string file = m_home.Dir() / "config/Orvane/registry.reg";
        // The store file still holds what was saved at the start (so it is not empty) and not the
        // xterm line, which Accept only put into memory.
        QVERIFY(!ReadFileText(file).empty());
        QVERIFY(ReadFileText(file).find("xterm") == std::string::npos);

        // Saving and reloading into a fresh object checks that the accepted lines survive the
        // round trip.
        programs.Save();
        HostCommandPrograms reread;
        reread.Load();
        QVERIFY(Templates(reread) == expected);
    }

    void aLineThatCannotBeUsedIsRefusedNamingTheCommand_data() {
        QTest::addColumn<HostCommandKind>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        // Positions count from 1. In "xterm -e 'ssh #HOSTIP#" the quote is at index 9, hence
        // position 10.
        QTest::newRow("single quote")
            << HostCommandKind::EventViewer << "xterm -e 'ssh #HOSTIP#"
            << "The command line of \"Event Viewer\" cannot be used: unbalanced single quote at "
               "position 10.";
        QTest::newRow("double quote")
            << HostCommandKind::RemoteDesktop << "xfreerdp \"/v:#HOSTNAME#"
            << "The command line of \"Remote Desktop Connect\" cannot be used: unbalanced double "
               "quote at position 10.";
        // An empty line and a line of blanks only get the same message.
        QTest::newRow("empty") << HostCommandKind::Services << ""
                               << "The command line of \"Services\" cannot be used: the command "
                                  "line is empty.";
        QTest::newRow("blanks") << HostCommandKind::SharedFolders << " \t "
                                << "The command line of \"Shared Folders\" cannot be used: the "
                                   "command line is empty.";
        // A line whose first word is a tag is refused as naming no program.
        QTest::newRow("program only a tag")
            << HostCommandKind::ComputerManagement << "#HOSTNAME# --manage"
            << "The command line of \"Computer Management\" cannot be used: the command line "
               "names no program.";
    }

    void aLineThatCannotBeUsedIsRefusedNamingTheCommand() {
        QFETCH(HostCommandKind, kind);
        QFETCH(QString, line);
        QFETCH(QString, message);
        HostCommandPrograms programs = OwnPrograms();
        const auto before = Templates(programs);
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));

        // A good change on another row is not stored either.
        const HostCommandKind other = kind == HostCommandKind::Services
                                          ? HostCommandKind::RemoteDesktop
                                          : HostCommandKind::Services;
        // The other row is chosen to differ from kind and gets a valid line. This shows that one
        // bad row blocks the whole page, including its good rows.
        page.TemplateEdit(other)->setText("other-tool #HOSTIP#");
        page.TemplateEdit(kind)->setText(line);
        // Focus is moved away first, so the later check proves that the refusal moved it back to
        // the bad row.
        page.TemplateEdit(other)->setFocus();

        // Accept and IsAccepted both report the refusal, and exactly one message names the command
        // by its menu text.
        QVERIFY(!page.Accept());
        QVERIFY(!page.IsAccepted());
        QCOMPARE(m_messages, QStringList{message});
        QCOMPARE(QApplication::focusWidget(), page.TemplateEdit(kind));
        // The refused text stays in the edit for correction, and the programs object keeps every
        // line it had.
        QCOMPARE(page.TemplateEdit(kind)->text(), line);
        QVERIFY(Templates(programs) == before);

        // Mended, the page accepts both rows.
        page.TemplateEdit(kind)->setText("fixed-tool '#HOSTNAME#'");
        // Once the bad row is mended, the same page accepts and writes both edited rows at once.
        QVERIFY(page.Accept());
        QCOMPARE(Q(programs.Template(kind)), QStringLiteral("fixed-tool '#HOSTNAME#'"));
        QCOMPARE(Q(programs.Template(other)), QStringLiteral("other-tool #HOSTIP#"));
    }

    void resetPutsEveryDefaultBackAndOkStoresThem() {
        HostCommandPrograms programs = OwnPrograms();
        const auto before = Templates(programs);
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        // The button is looked up by its string-table id and must be a QPushButton.
        auto* reset = qobject_cast<QPushButton*>(page.Control(CHostCommandsPage::kResetButton));
        QVERIFY(reset);
        QCOMPARE(reset->text(), QStringLiteral("Reset to defaults"));
        // Clicking refills every edit with DefaultTemplate but leaves the programs object alone
        // until Accept.
        reset->click();
        for (HostCommandKind kind : kCommands) {
            QCOMPARE(page.TemplateEdit(kind)->text(),
                     Q(HostCommandPrograms::DefaultTemplate(kind)));
        }
        QVERIFY(Templates(programs) == before);
        QVERIFY(page.Accept());
        // A default-constructed HostCommandPrograms holds the defaults, so after Accept the object
        // matches it for all five commands.
        QVERIFY(Templates(programs) == Templates(HostCommandPrograms()));
    }

    void testRunsTheLineAsItStandsForATypedHost_data() {
        QTest::addColumn<QString>("line");  // SCRIPT and OUT stand for paths of the test
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("status");
        // The tag is replaced before sh sees the line. sh then performs the redirection, so the
        // file gets "web1" plus echo's newline.
        QTest::newRow("through sh")
            << "sh -c 'echo #HOSTNAME# > OUT'"
            << "web1"
            << "web1\n"
            << "Started and ended without an error: sh -c 'echo web1 > OUT'";
        // Each tag stays one argument, blanks and shell characters included; no user name.
        QTest::newRow("arguments")
            << "SCRIPT #HOSTNAME# #HOSTIP# #USERNAME# #USER@HOSTIP#"
            << "web 1;$(id)"
            << "web 1;$(id)\nweb 1;$(id)\n\nweb 1;$(id)\n"
            << "Started and ended without an error: SCRIPT web 1;$(id) web 1;$(id)  web 1;$(id)";
    }

    void testRunsTheLineAsItStandsForATypedHost() {
        QFETCH(QString, line);
        QFETCH(QString, host);
        QFETCH(QString, output);
        QFETCH(QString, status);
        // The output file and the script live in the per-test home. The script prints each
        // argument it receives on its own line into that file.
        const QString out = Q(m_home.Dir() / "out");
        const QString script =
            Q(Script("args", "printf '%s\\n' \"$@\" > '" + out.toStdString() + "'\n"));
        // SCRIPT and OUT are replaced in both the line and the expected status, so the comparison
        // uses the real paths.
        line.replace("SCRIPT", script).replace("OUT", out);
        status.replace("SCRIPT", script).replace("OUT", out);

        HostCommandPrograms programs = OwnPrograms();
        const auto before = Templates(programs);
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        QStringList asked;
        // The question receives the command's name and the host typed last. It records both and
        // always answers with the row's host.
        page.SetHostQuestion([&](const QString& command, const QString& last) {
            asked << command + "|" + last;
            return std::optional<QString>(host);
        });
        // Each testReported carries the status text as its first argument and a failure flag as
        // its second.
        QSignalSpy reported(&page, &CHostCommandsPage::testReported);

        // The line as edited, not as stored.
        page.TemplateEdit(HostCommandKind::SharedFolders)->setText(line);
        // The row runs with the edited text, which is never stored. The expected status shows that
        // line with its tags replaced.
        page.TestButton(HostCommandKind::SharedFolders)->click();
        // The report arrives only after the program has ended, so QTRY waits for it.
        QTRY_COMPARE(reported.count(), 1);
        QCOMPARE(reported[0][1].toBool(), false);
        QCOMPARE(page.TestStatus(), status);
        QCOMPARE(reported[0][0].toString(), status);
        // In the arguments row, printf writes four lines: the host name, the IP, an empty line for
        // the empty user name, and the bare host for #USER@HOSTIP#. The shell characters stay
        // unexpanded because no shell runs there.
        QCOMPARE(Q(ReadFileText(out.toStdString())), output);
        // The first question has no previous host, hence nothing after the bar.
        QCOMPARE(asked, QStringList{"Shared Folders|"});
        QVERIFY(m_messages.isEmpty());
        QVERIFY(LateBoxes().isEmpty());
        // Testing never writes into the programs object.
        QVERIFY(Templates(programs) == before);

        // The next test offers the host typed last.
        page.TestCommand(HostCommandKind::SharedFolders);
        QTRY_COMPARE(reported.count(), 2);
        QCOMPARE(asked.last(), "Shared Folders|" + host);
        // No test is counted as running once both reports are in.
        QCOMPARE(page.Testing(), 0);
    }

    void aProgramStillRunningWhenTheWatchEndsIsReportedStarted() {
        HostCommandPrograms programs;
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        page.SetHostQuestion([](const QString&, const QString&) { return QString("web1"); });
        // The 200 ms watch ends long before the three-second sleep, so the page reports the
        // program as still running instead of waiting for it to exit.
        page.SetWatchTime(std::chrono::milliseconds(200));
        QSignalSpy reported(&page, &CHostCommandsPage::testReported);
        page.TemplateEdit(HostCommandKind::RemoteDesktop)->setText("sh -c 'sleep 3' #HOSTNAME#");
        page.TestCommand(HostCommandKind::RemoteDesktop);
        // As soon as TestCommand returns, the status already says Started and one test is counted
        // as running.
        QCOMPARE(page.TestStatus(), QStringLiteral("Started: sh -c 'sleep 3' web1"));
        QCOMPARE(page.Testing(), 1);
        QTRY_COMPARE(reported.count(), 1);
        // When the watch ends, the status changes with no failure flag and no message.
        QCOMPARE(page.TestStatus(),
                 QStringLiteral("Started and still running: sh -c 'sleep 3' web1"));
        QCOMPARE(reported[0][1].toBool(), false);
        QVERIFY(m_messages.isEmpty());
    }

    void aFailedTestSaysWhy_data() {
        QTest::addColumn<QString>("line");    // SCRIPT stands for the script below
        QTest::addColumn<QString>("script");  // its body, when the line runs it
        QTest::addColumn<bool>("late");       // noticed after the program started
        QTest::addColumn<QString>("text");
        const QString setting =
            "the \"Computer Management\" line of Settings > Advanced - Host Commands.";
        // A program that cannot be found is noticed before anything starts, so the message comes
        // through the sink as the reply to the click.
        QTest::newRow("not installed")
            << "orvane-no-such-program --open #HOSTIP#"
            << "" << false
            << "Failed to open remote computer management for host 'web1'.\n"
               "'orvane-no-such-program' was not found. Install it, or choose another program "
               "with " +
                   setting;
        QTest::newRow("does not split")
            << "xdg-open 'https://#HOSTIP#:9090"
            << "" << false
            << "Failed to open remote computer management for host 'web1'.\n"
               "The command line cannot be used: unbalanced single quote at position 10. Change "
               "it in " +
                   setting;
        // The script fails only after it has started, so the failure is noticed late. Its standard
        // error text follows the exit status in the message.
        QTest::newRow("exit status 3")
            << "SCRIPT https://#HOSTIP#:9090/system"
            << "echo \"cannot reach $1\" >&2; exit 3\n"
            << true
            << "Failed to open remote computer management for host 'web1'.\n'SCRIPT' ended with "
               "exit status 3: cannot reach https://web1:9090/system";
        // The script sends TERM to its own shell, so the page reports signal 15 together with its
        // name.
        QTest::newRow("killed")
            << "SCRIPT #HOSTIP#"
            << "kill -TERM $$\n"
            << true
            << "Failed to open remote computer management for host 'web1'.\n'SCRIPT' ended with "
               "signal 15 (Terminated).";
    }

    void aFailedTestSaysWhy() {
        QFETCH(QString, line);
        QFETCH(QString, script);
        QFETCH(bool, late);
        QFETCH(QString, text);
        // Rows that run a script write it into the per-test home and put its path into both the
        // line and the expected text.
        if (!script.isEmpty()) {
            const QString path = Q(Script("tool", script.toStdString()));
            line.replace("SCRIPT", path);
            text.replace("SCRIPT", path);
        }
        HostCommandPrograms programs;
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        page.SetHostQuestion([](const QString&, const QString&) { return QString("web1"); });
        QSignalSpy reported(&page, &CHostCommandsPage::testReported);
        page.TemplateEdit(HostCommandKind::ComputerManagement)->setText(line);
        page.TestButton(HostCommandKind::ComputerManagement)->click();

        if (late) {
            // A late failure has no report yet at the moment of the click; QTRY waits for the
            // program to end.
            QCOMPARE(reported.count(), 0);
            QTRY_COMPARE(reported.count(), 1);
            // Not through the page's messages, which wait for an answer: a box that does not
            // take the focus.
            QVERIFY(m_messages.isEmpty());
            const auto boxes = LateBoxes();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0]->text(), text);
            // The box shows the message as plain text and is not modal, so it neither interprets
            // markup nor blocks the window.
            QCOMPARE(boxes[0]->textFormat(), Qt::PlainText);
            QVERIFY(!boxes[0]->isModal());
        } else {
            // At once, as the answer to the click.
            QCOMPARE(reported.count(), 1);
            QCOMPARE(m_messages.size(), 1);
            // startsWith lets the message go on after the expected text; the report carries
            // exactly the message text.
            QVERIFY2(m_messages[0].startsWith(text), qPrintable(m_messages[0]));
            QCOMPARE(reported[0][0].toString(), m_messages[0]);
            QVERIFY(LateBoxes().isEmpty());
        }
        QVERIFY2(reported[0][0].toString().startsWith(text), qPrintable(reported[0][0].toString()));
        QCOMPARE(reported[0][1].toBool(), true);
        // Both paths leave the status starting with "Failed: " and no test running.
        QVERIFY2(page.TestStatus().startsWith("Failed: "), qPrintable(page.TestStatus()));
        QCOMPARE(page.Testing(), 0);
    }

    void aFailureNoticedAfterTheDialogClosedIsStillShown() {
        // The 0.3 s sleep keeps the script running until after the page is destroyed below.
        const std::string tool = Script("tool", "sleep 0.3; echo 'no browser' >&2; exit 3\n");
        HostCommandPrograms programs;
        auto page = std::make_unique<CHostCommandsPage>(programs);
        page->SetHostQuestion([](const QString&, const QString&) { return QString("web1"); });
        page->TemplateEdit(HostCommandKind::Services)->setText(Q(tool + " #HOSTIP#"));
        page->TestCommand(HostCommandKind::Services);
        QCOMPARE(page->Testing(), 1);
        // The page is destroyed while the program still runs, yet its failure box still appears
        // afterwards.
        page.reset();
        QTRY_COMPARE(LateBoxes().size(), 1);
        QCOMPARE(LateBoxes()[0]->text(),
                 Q("Failed to open remote service management for host 'web1'.\n'" + tool +
                   "' ended with exit status 3: no browser"));
    }

    void aCancelledOrEmptyHostRunsNothing() {
        const std::string out = m_home.Dir() / "out";
        HostCommandPrograms programs;
        CHostCommandsPage page(programs);
        page.SetMessageSink(Sink());
        QSignalSpy reported(&page, &CHostCommandsPage::testReported);
        page.TemplateEdit(HostCommandKind::Services)->setText(Q("touch " + out));
        // A question that returns no value counts as a cancel: nothing runs and no message is
        // shown.
        page.SetHostQuestion([](const QString&, const QString&) { return std::nullopt; });
        page.TestCommand(HostCommandKind::Services);
        QVERIFY(m_messages.isEmpty());
        // Blanks only count as an empty host and are refused with a message.
        page.SetHostQuestion([](const QString&, const QString&) { return QString("  "); });
        page.TestCommand(HostCommandKind::Services);
        QCOMPARE(m_messages, QStringList{"The host name cannot be empty."});
        // Waiting 300 ms gives any program that was started time to create the file.
        QTest::qWait(300);
        QCOMPARE(reported.count(), 0);
        QVERIFY(!std::filesystem::exists(out));
        QVERIFY(page.TestStatus().isEmpty());
    }

    void everyControlFitsThePageWithItsTip() {
        HostCommandPrograms programs;
        CHostCommandsPage page(programs);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Every direct child widget must lie inside the fixed page size; children that are
        // top-level windows are skipped.
        const QRect area(0, 0, CSettingsPage::kWidth, CSettingsPage::kHeight);
        for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) continue;
            QVERIFY2(area.contains(child->geometry()), qPrintable(child->objectName()));
        }
        // The command names and tags fit at the usual font; a cut one would show in its tip.
        for (auto* label : page.findChildren<CElidedLabel*>()) {
            // The label whose text equals the test status is skipped, since its text depends on
            // the line being tested.
            if (label->text() == page.TestStatus()) continue;
            QVERIFY2(!label->IsElided(), qPrintable(label->text()));
        }
        // The Test buttons take their tip from the string table, and both string-table texts
        // exist.
        QCOMPARE(page.TestButton(HostCommandKind::Services)->toolTip(),
                 StringTableText(CHostCommandsPage::kTestButton));
        QVERIFY(!StringTableText(CHostCommandsPage::kTestButton).isEmpty());
        QVERIFY(!StringTableText(CHostCommandsPage::kResetButton).isEmpty());
    }
};

ORVANE_UI_TEST(HostCommandsPageTest);
#include "settings_host_commands_page_test.moc"
