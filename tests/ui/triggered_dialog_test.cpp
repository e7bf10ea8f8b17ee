// The "Resource Triggered" dialog: its texts come from the event, it does not block, only its
// button or close box closes it, notices neither take the focus nor hide each other, and they
// can all be closed at once.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "support/UiTest.h"
#include "ui/notify/ResourceTriggeredDlg.h"

namespace {

// Builds one event with every field set, so each formatted line of the dialog can be compared with
// a fixed string; tests copy it and change single fields.
NotificationEvent SampleEvent() {
    NotificationEvent event;
    event.hostName = "server1";
    event.hostAddress = "192.168.1.20";
    event.connectDate = "Friday, December 12, 2025";
    event.connectTime = "09:58:10";
    event.triggerDate = "Saturday, December 13, 2025";
    event.triggerTime = "10:15:02";
    event.resourceName = "CPU #1";
    event.resourceType = "CPU";
    event.resourceIndex = 2;
    event.currentValue = "97 %";
    event.averageValue = "91 %";
    event.ruleText = "Trigger when 'Load' is above 90% for 10 seconds";
    return event;
}

}  // namespace

class TriggeredDialogTest : public QObject {
    Q_OBJECT
private slots:
    // ShowFor opens the dialog with no parent and returns it; a QPointer holds it so later checks
    // can tell whether the dialog has been destroyed.
    void showsTheEventWithoutBlocking() {
        QPointer<CResourceTriggeredDlg> dialog =
            CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());

        // The title is "<resourceType> triggered on <hostName>": "CPU" and "server1" give "CPU
        // triggered on server1".
        QCOMPARE(dialog->windowTitle(), QStringLiteral("CPU triggered on server1"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kHostName),
                 QStringLiteral("server1 (192.168.1.20)"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kConnected),
                 QStringLiteral("Friday, December 12, 2025 (09:58:10)"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kTriggered),
                 QStringLiteral("Saturday, December 13, 2025 (10:15:02)"));
        // The resource line joins name, type and index: "CPU #1", "CPU" and 2 give "CPU #1 (CPU
        // index 2)".
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kResourceName),
                 QStringLiteral("CPU #1 (CPU index 2)"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kResourceType), QStringLiteral("CPU"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kValues),
                 QStringLiteral("Current: 97 %, Average: 91 %"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kRule),
                 QStringLiteral("Trigger when 'Load' is above 90% for 10 seconds"));
        // An id outside the known fields gives an empty string rather than a failure.
        QVERIFY(dialog->Text(1000).isEmpty());

        // A second firing opens a dialog of its own; the first keeps its texts.
        NotificationEvent other = SampleEvent();
        // Only host, type and name change, so index 2 and the other fields still come from
        // SampleEvent.
        other.hostName = "backup";
        other.resourceType = "Disk Drive";
        other.resourceName = "Drive /srv";
        QPointer<CResourceTriggeredDlg> second = CResourceTriggeredDlg::ShowFor(other, nullptr);
        // Both windows are visible at once, so ShowFor made a new dialog for the second event
        // rather than reusing the first.
        QVERIFY(second && second->isVisible() && dialog->isVisible());
        QCOMPARE(second->windowTitle(), QStringLiteral("Disk Drive triggered on backup"));
        QCOMPARE(second->Text(CResourceTriggeredDlg::kResourceName),
                 QStringLiteral("Drive /srv (Disk Drive index 2)"));
        QCOMPARE(dialog->Text(CResourceTriggeredDlg::kHostName),
                 QStringLiteral("server1 (192.168.1.20)"));
        delete second;
        delete dialog;
    }

    // The dialog is built directly, without ShowFor, because only its labels and title are
    // inspected.
    void markupInTheEventIsShownAsText() {
        NotificationEvent event = SampleEvent();
        event.hostName = "<b>web</b>";
        event.ruleText = "<a href='x'>rule</a> & more";
        CResourceTriggeredDlg dialog(event);
        // Value labels are found by object names of "text" followed by digits; seven matches the
        // seven field ids read in showsTheEventWithoutBlocking.
        const QList<QLabel*> labels =
            dialog.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^text\\d+$")));
        QCOMPARE(labels.size(), 7);
        // PlainText keeps "<b>web</b>" literal, so the host line and the title show the tags
        // instead of bold text.
        for (QLabel* label : labels) QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.Text(CResourceTriggeredDlg::kHostName),
                 QStringLiteral("<b>web</b> (192.168.1.20)"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CPU triggered on <b>web</b>"));
    }

    void enterAndEscapeDoNotCloseIt() {
        QPointer<CResourceTriggeredDlg> dialog =
            CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr);
        // Key clicks are only delivered to an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QSignalSpy finished(dialog.data(), &QDialog::finished);

        QPushButton* ok = dialog->findChild<QPushButton*>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // Each key goes both to the dialog and to its button, because Escape on a dialog and
        // Return or Enter on a default button are the usual ways a QDialog closes.
        for (QWidget* target : {static_cast<QWidget*>(dialog.data()), static_cast<QWidget*>(ok)}) {
            for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(target, Qt::Key(key));
                // Lets any deferred close or deletion run before checking that the dialog still
                // exists.
                QCoreApplication::processEvents();
                QVERIFY(dialog);
                QVERIFY(dialog->isVisible());
            }
        }
        // finished is emitted when the dialog ends with a result, so zero shows no key accepted or
        // rejected it.
        QCOMPARE(finished.count(), 0);

        // Its button closes it, and it goes away by itself.
        QTest::mouseClick(ok, Qt::LeftButton);
        // The dialog is deleted after the click returns, so the check polls until the QPointer
        // turns null.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(finished.count(), 1);
    }

    void noticesStackWithoutTakingTheFocusFromTyping() {
        // A plain window with a line edit plays the window the user is typing into while notices
        // appear.
        QWidget editor;
        auto* line = new QLineEdit(&editor);
        editor.resize(300, 60);
        editor.show();
        editor.activateWindow();
        line->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Typing "top" first gives the base that the digits of the loop are appended to.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("top"));

        // Each notice is placed this far right and down from the one before it, as the loop below
        // checks.
        const QPoint step = CResourceTriggeredDlg::StackStep();
        QVERIFY(step.x() >= 24 && step.y() >= 24);
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        QList<QPointer<CResourceTriggeredDlg>> notices;
        for (int i = 0; i < 3; ++i) {
            notices.append(CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr));
            QVERIFY(QTest::qWaitForWindowExposed(notices.last()));
            QCoreApplication::processEvents();
            // The window came up; the typing goes on where it was.
            QCOMPARE(QApplication::activeWindow(), &editor);
            QCOMPARE(QApplication::focusWidget(), line);
            QTest::keyClicks(QApplication::focusWidget(), QString::number(i));
            // Every notice must lie wholly inside the primary screen's available area.
            QVERIFY(screen.contains(notices.last()->geometry()));
            if (i > 0) QCOMPARE(notices[i]->pos() - notices[i - 1]->pos(), step);
        }
        // "top" plus the digits 0, 1 and 2, one typed after each notice appeared; a lost keystroke
        // would show here.
        QCOMPARE(line->text(), QStringLiteral("top012"));
        QCOMPARE(CResourceTriggeredDlg::OpenNotices().size(), 3);

        const QPoint first = notices[0]->pos();

        // A closed notice leaves its place to the next one, which never covers another.
        const QPoint second = notices[1]->pos();
        // OpenNotices drops the closed notice at once, before the object itself is destroyed.
        QVERIFY(notices[1]->close());
        QCOMPARE(CResourceTriggeredDlg::OpenNotices().size(), 2);
        QTRY_VERIFY(notices[1].isNull());
        // The new notice takes the freed middle place instead of going below the third.
        notices[1] = CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr);
        QCOMPARE(notices[1]->pos(), second);
        QCOMPARE(CResourceTriggeredDlg::OpenNotices().size(), 3);

        // Close all: each one ends as its OK button would end it (the sender waiting on it
        // goes on).
        std::vector<std::unique_ptr<QSignalSpy>> finished;
        for (const auto& notice : notices)
            finished.push_back(std::make_unique<QSignalSpy>(notice.data(), &QDialog::finished));
        // CloseAll returns how many notices it closed; once none are open it returns 0.
        QCOMPARE(CResourceTriggeredDlg::CloseAll(), 3);
        for (const auto& spy : finished) QCOMPARE(spy->count(), 1);
        QVERIFY(CResourceTriggeredDlg::OpenNotices().isEmpty());
        // Each notice is destroyed after CloseAll returns, so every QPointer turns null in time.
        for (const auto& notice : notices) QTRY_VERIFY(notice.isNull());
        QCOMPARE(CResourceTriggeredDlg::CloseAll(), 0);

        // The stack starts again at its first place.
        QPointer<CResourceTriggeredDlg> again =
            CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr);
        // With no notice open, the next one goes back to the place of the very first.
        QCOMPARE(again->pos(), first);
        delete again;
    }

    void closeBoxClosesIt() {
        QPointer<CResourceTriggeredDlg> dialog =
            CResourceTriggeredDlg::ShowFor(SampleEvent(), nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Watches destroyed rather than finished: closing through the close box must delete the
        // dialog as well.
        QSignalSpy destroyed(dialog.data(), &QObject::destroyed);
        QVERIFY(dialog->close());
        QTRY_COMPARE(destroyed.count(), 1);
    }
};

ORVANE_UI_TEST(TriggeredDialogTest);
#include "triggered_dialog_test.moc"
