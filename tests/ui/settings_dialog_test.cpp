// The Settings dialog over a scratch settings store: the page tree and banner, values going
// through OK into the settings, every refusal keeping the dialog open on its page with nothing
// stored, Cancel leaving the store's file alone, keys, and the enable rules of the pages.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "app/HostCommands.h"
#include "config/Settings.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/settings/AdvancedPage.h"
#include "ui/settings/CheckBoxPages.h"
#include "ui/settings/NotificationPage.h"
#include "ui/settings/SettingsBanner.h"
#include "ui/settings/SettingsDlg.h"
#include "ui/settings/SettingsPages.h"

namespace {

// The exact question the dialog raises when OK is pressed with the debug logging level chosen; the
// refusal and acceptance tests below compare recorded messages against it.
constexpr const char* kDebugQuestion =
    "You have chosen debug level as your default logging level.\nThis means that a lot of data "
    "will be written to your application log.\nThis level should only be used when trying to "
    "solve a specific problem.\n\nAre you sure you want to continue?";
// The message the Notification page gives when its quiet period starts and ends at the same time
// of day.
constexpr const char* kEqualTimes =
    "The interval time for disabling notifications is invalid. The from and to times cannot be "
    "equal.";

// The dialog with the program's pages, whose messages are recorded and answered.
struct Fixture {
    // The command programs handed to AddSettingsPages; declared before the dialog so it is
    // constructed first and destroyed after it.
    HostCommandPrograms programs;
    CSettingsDlg dialog;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    Fixture() {
        // The last argument is left null here; the page tree, banner and page lookups used by the
        // tests all come from this call.
        AddSettingsPages(dialog, programs, nullptr);
        // Replaces message boxes with a recorder, so no modal box ever blocks a test.
        dialog.SetMessageSink(
            [this](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons buttons) {
                messages << text;
                // A message offering an Ok button is answered Ok, and any other is answered with
                // `answer`. A plain warning with Ok gets Ok, while the debug question (Yes/No)
                // gets Yes unless a test sets `answer` to No.
                return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : answer;
            });
    }

    // Linear search by banner path name, such as "Notification - Visual"; returns -1 when no page
    // has that name.
    int IndexOf(const QString& pathName) const {
        for (int i = 0; i < dialog.PageCount(); ++i) {
            if (dialog.PathName(i) == pathName) return i;
        }
        return -1;
    }
    // Looks up a page by path name and casts it to the page class a test expects; qobject_cast
    // yields null if the page there has another class.
    template <class Page>
    Page* Get(const QString& pathName) const {
        return qobject_cast<Page*>(dialog.Page(IndexOf(pathName)));
    }
};

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private:
    // Gives each test its own home folder through Begin in init and End in cleanup, so settings
    // files never leak between tests.
    PerTestHome m_home;

    static std::string RegistryFile() {
        // Builds the store's file path from XDG_CONFIG_HOME as it stands at call time, so it names
        // the current test's file only after init has run.
        return std::string(::getenv("XDG_CONFIG_HOME")) + "/Orvane/registry.reg";
    }

private slots:
    void init() {
        m_home.Begin();
        // Loads the settings after the home is switched, so each test starts from the values of a
        // store with nothing saved yet.
        AppSettings().Load();
    }
    void cleanup() { m_home.End(); }

    void pagesFormATreeInOrderWithPathNamesInTheBanner() {
        Fixture f;
        const QStringList expected = {"General",
                                      "General - Hosts",
                                      "General - Logging",
                                      "General - Report",
                                      "Notification",
                                      "Notification - Audio",
                                      "Notification - Visual",
                                      "Notification - Email",
                                      "Advanced",
                                      "Advanced - Host Commands"};
        QStringList paths;
        for (int i = 0; i < f.dialog.PageCount(); ++i) paths << f.dialog.PathName(i);
        QCOMPARE(paths, expected);
        // The three top-level items are General, Notification and Advanced; the other seven pages
        // are their children.
        QCOMPARE(f.dialog.Tree()->topLevelItemCount(), 3);
        QVERIFY(f.dialog.Tree()->topLevelItem(0)->isExpanded());
        QCOMPARE(f.dialog.ShownPage(), 0);
        QCOMPARE(f.dialog.Banner()->Title(), QString("General"));

        // Item 1 is Notification, and its child 1 is Visual (child 0 is Audio). Selecting it in
        // the tree must switch the shown page and the banner together.
        f.dialog.Tree()->setCurrentItem(f.dialog.Tree()->topLevelItem(1)->child(1));
        QCOMPARE(f.dialog.ShownPage(), f.IndexOf("Notification - Visual"));
        QCOMPARE(f.dialog.Banner()->Title(), QString("Notification - Visual"));
        QCOMPARE(f.dialog.Banner()->Description(),
                 QString("Settings for how the visual notifications behave when a triggered "
                         "event occurs"));
    }

    // The weekly check shows as on only where it can run; without a server the box is off,
    // cannot be ticked, and OK keeps the stored choice for a later build or WebBase.
    void weeklyUpdateCheckIsOffWithoutAWebServer() {
        struct Case {
            const char* webBase;
            bool shownOn;
            bool enabled;
        };
        // Traces: an empty WebBase gives a box shown off, disabled and with the "no update server"
        // tooltip; a non-empty one gives a box shown on and enabled.
        for (const Case& c :
             {Case{"", false, false}, Case{"https://updates.example.org", true, true}}) {
            // Set before the Fixture is built, because the page reads these values when it is
            // constructed.
            AppSettings().m_strWebBase = c.webBase;
            AppSettings().m_bCheckUpdates = 1;
            Fixture f;
            QCheckBox* box = f.Get<CCheckBoxPage>("General")->CheckBox(1205);
            QCOMPARE(box->isChecked(), c.shownOn);
            QCOMPARE(box->isEnabled(), c.enabled);
            QCOMPARE(box->toolTip().contains("has no update server"), !c.enabled);
            f.dialog.accept();
            QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
            // The stored 1 survives OK even when the box showed off, so the display never
            // overwrites the stored choice.
            QCOMPARE(AppSettings().m_bCheckUpdates.load(), 1);
        }
    }

    void okStoresWhatThePagesHoldAndTheStoreKeepsIt() {
        Fixture f;
        f.Get<CCheckBoxPage>("General")->CheckBox(1208)->setChecked(true);  // grid lines
        f.Get<CGeneralPage>("General")->TooltipDelayEdit()->setText("250");
        f.Get<CCheckBoxPage>("General - Hosts")->CheckBox(1207)->setChecked(true);  // ShowIP
        f.Get<CCheckBoxPage>("Notification - Visual")->CheckBox(1377)->setChecked(false);
        auto* notification = f.Get<CNotificationPage>("Notification");
        notification->QuietCheck()->setChecked(true);
        notification->LimitEdit()->setText("12");
        notification->FromEdit()->setTime(QTime(22, 30));
        notification->ToEdit()->setTime(QTime(6, 15));
        auto* advanced = f.Get<CAdvancedPage>("Advanced");
        advanced->IntervalEdit()->setText("30");
        // Index 0 of the level combo stores logging level 0, while index 0 of the priority combo
        // stores thread priority -1, as the read-back below expects.
        advanced->LevelCombo()->setCurrentIndex(0);
        advanced->PriorityCombo()->setCurrentIndex(0);
        advanced->CustomCheck()->setChecked(true);
        advanced->CustomRunEdit()->setText("ping -c 3 #HOSTIP#");

        f.dialog.accept();
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QVERIFY(f.messages.isEmpty());

        // Saves and loads into a fresh CSettings, so the checks prove the values went through the
        // file and not just through memory.
        AppSettings().Save();
        CSettings read;
        read.Load();
        QCOMPARE(read.m_bGridLines.load(), 1);
        QCOMPARE(read.m_nTooltipDelay.load(), 250);
        QCOMPARE(read.m_bShowIP.load(), 1);
        QCOMPARE(read.m_bFlashTray.load(), 0);
        QCOMPARE(read.m_bDisableNotifications.load(), 1);
        QCOMPARE(read.m_nStopNotificationsValue.load(), 12);
        // The quiet times are stored as seconds since the epoch, and only their time of day is
        // compared after converting back to local time.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(read.m_timeDisableNotificationsFrom).time(),
                 QTime(22, 30));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(read.m_timeDisableNotificationsTo).time(),
                 QTime(6, 15));
        QCOMPARE(read.m_nQueryInterval.load(), 30);
        QCOMPARE(read.m_nLoggingLevel.load(), 0);
        QCOMPARE(read.m_nThreadPriority.load(), -1);
        QCOMPARE(read.m_bCustomHostCmd.load(), 1);
        QCOMPARE(read.GetCustomHostCmdRun(), std::string("ping -c 3 #HOSTIP#"));
    }

    void eachRefusalKeepsTheDialogOpenOnItsPageWithNothingStored() {
        struct Case {
            const char* name;
            const char* page;
            std::function<void(Fixture&)> set;
            QString message;
            QMessageBox::StandardButton answer = QMessageBox::Yes;
        };
        // Builds a case setter that types `text` into the query interval field; `limit` below does
        // the same for the notification limit field.
        const auto interval = [](const char* text) {
            return [text](Fixture& f) {
                f.Get<CAdvancedPage>("Advanced")->IntervalEdit()->setText(text);
            };
        };
        const auto limit = [](const char* text) {
            return [text](Fixture& f) {
                f.Get<CNotificationPage>("Notification")->LimitEdit()->setText(text);
            };
        };
        // Each case expects exactly one message and the dialog left on the named page. Interval is
        // refused outside 1..3600 and limit outside 1..999, and an empty interval gets the plain
        // integer message instead of the range one.
        const Case cases[] = {
            {"interval 0", "Advanced", interval("0"),
             "Please enter an integer between 1 and 3600."},
            {"interval 3601", "Advanced", interval("3601"),
             "Please enter an integer between 1 and 3600."},
            {"empty interval", "Advanced", interval(""), "Please enter an integer."},
            {"limit 0", "Notification", limit("0"), "Please enter an integer between 1 and 999."},
            {"limit 1000", "Notification", limit("1000"),
             "Please enter an integer between 1 and 999."},
            {"equal quiet times", "Notification",
             [](Fixture& f) {
                 auto* page = f.Get<CNotificationPage>("Notification");
                 page->QuietCheck()->setChecked(true);
                 // The dates differ by a day but both times are 9:00, so the check compares time
                 // of day only. The limit is set to a valid 7 so that the times are the only
                 // refusal.
                 page->FromEdit()->setDateTime(QDateTime(QDate(1970, 1, 2), QTime(9, 0)));
                 page->ToEdit()->setDateTime(QDateTime(QDate(1970, 1, 1), QTime(9, 0)));
                 page->LimitEdit()->setText("7");
             },
             kEqualTimes},
            {"debug answered no", "Advanced",
             [](Fixture& f) {
                 auto* page = f.Get<CAdvancedPage>("Advanced");
                 // Level index 3 raises the debug question. Interval 9 is valid, so the No answer
                 // alone refuses OK, and the interval must stay at its old value even though 9
                 // would pass.
                 page->LevelCombo()->setCurrentIndex(3);
                 page->IntervalEdit()->setText("9");
             },
             kDebugQuestion, QMessageBox::No},
        };
        for (const Case& c : cases) {
            // Read from the live settings before each case, so every case proves its own refusal
            // stored neither value.
            const int before = AppSettings().m_nQueryInterval;
            const int limitBefore = AppSettings().m_nStopNotificationsValue;
            Fixture f;
            f.answer = c.answer;
            c.set(f);
            f.dialog.accept();
            QVERIFY2(f.dialog.result() != QDialog::Accepted, c.name);
            QCOMPARE(f.messages, QStringList{c.message});
            // The refusing page is the one shown afterwards: Advanced for interval and debug
            // cases, Notification for limit and time cases.
            QCOMPARE(f.dialog.PathName(f.dialog.ShownPage()), QString(c.page));
            QCOMPARE(AppSettings().m_nQueryInterval.load(), before);
            QCOMPARE(AppSettings().m_nStopNotificationsValue.load(), limitBefore);
        }
    }

    void quietTimesAreFreeWhileTheBoxIsClearAndDebugAnsweredYesIsStored() {
        Fixture f;
        auto* notification = f.Get<CNotificationPage>("Notification");
        // With the quiet box clear, the equal 9:00 times are not checked, so the debug question is
        // the only message.
        notification->QuietCheck()->setChecked(false);
        notification->FromEdit()->setTime(QTime(9, 0));
        notification->ToEdit()->setTime(QTime(9, 0));
        f.Get<CAdvancedPage>("Advanced")->LevelCombo()->setCurrentIndex(3);
        f.dialog.accept();
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        // The fixture's default answer of Yes lets the question pass, and level 3 is stored.
        QCOMPARE(f.messages, QStringList{kDebugQuestion});
        QCOMPARE(AppSettings().m_nLoggingLevel.load(), 3);
    }

    void cancelAfterARefusalLeavesTheStoreFileAlone() {
        // Saves first so the store's file exists with known content to compare against after
        // Cancel.
        AppSettings().Save();
        const std::string before = ReadFileText(RegistryFile());
        QVERIFY(!before.empty());
        const int gridLines = AppSettings().m_bGridLines;
        Fixture f;
        f.Get<CCheckBoxPage>("General")->CheckBox(1208)->setChecked(!gridLines);
        // Interval 0 is refused after the General page has already taken the flipped grid-lines
        // value.
        f.Get<CAdvancedPage>("Advanced")->IntervalEdit()->setText("0");
        f.dialog.accept();
        f.dialog.reject();
        QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(ReadFileText(RegistryFile()), before);
        // The pages that accepted before the refusal are in effect for this run.
        QCOMPARE(AppSettings().m_bGridLines.load(), gridLines ? 0 : 1);
    }

    void enterInAFieldPressesOkAndEscapeCancels() {
        // Return in a line edit must trigger the default OK button, and Escape must cancel; each
        // key gets a fresh, shown dialog.
        for (const auto& [key, result] : {std::pair{Qt::Key_Return, QDialog::Accepted},
                                          std::pair{Qt::Key_Escape, QDialog::Rejected}}) {
            Fixture f;
            f.dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
            auto* delay = f.Get<CGeneralPage>("General")->TooltipDelayEdit();
            delay->setFocus();
            QTest::keyClick(delay, key);
            // Waits until the dialog hides, since the key is handled through the event loop rather
            // than at once.
            QTRY_VERIFY(!f.dialog.isVisible());
            QCOMPARE(f.dialog.result(), int(result));
        }
    }

    // Every control lies inside its page; with ORVANE_SCREENSHOT_DIR set, each page is saved
    // there as it shows at the design size (settings-<n>.png), to be looked at.
    void everyPageFitsItsAreaAndCanBeLookedAt() {
        Fixture f;
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
        for (int i = 0; i < f.dialog.PageCount(); ++i) {
            // Selects each page before checking it so its geometry is the one it has while shown.
            f.dialog.SelectPage(i);
            CSettingsPage* page = f.dialog.Page(i);
            // The design area is in the page's own coordinates, matching the geometry of its
            // direct children.
            const QRect area(0, 0, CSettingsPage::kWidth, CSettingsPage::kHeight);
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Hidden children and separate windows are skipped; only visible controls laid on
                // the page must fit.
                if (child->isWindow() || child->isHidden()) continue;
                QVERIFY2(area.contains(child->geometry()),
                         qPrintable(f.dialog.PathName(i) + ": " + child->metaObject()->className() +
                                    " " + child->objectName()));
            }
            if (!folder.isEmpty()) {
                // Grabs the whole dialog, tree and banner included, with the current page shown;
                // the file number is the page index.
                f.dialog.grab().save(QString("%1/settings-%2.png").arg(folder).arg(i));
            }
        }
    }

    void boxesAndRadiosEnableTheirOwnFields() {
        Fixture f;
        auto* notification = f.Get<CNotificationPage>("Notification");
        // The stop box governs the limit field and the quiet box governs both time fields, each
        // independently of the other.
        notification->StopCheck()->setChecked(false);
        notification->QuietCheck()->setChecked(true);
        QVERIFY(!notification->LimitEdit()->isEnabled());
        QVERIFY(notification->FromEdit()->isEnabled() && notification->ToEdit()->isEnabled());
        notification->StopCheck()->setChecked(true);
        notification->QuietCheck()->setChecked(false);
        QVERIFY(notification->LimitEdit()->isEnabled());
        QVERIFY(!notification->FromEdit()->isEnabled() && !notification->ToEdit()->isEnabled());

        auto* advanced = f.Get<CAdvancedPage>("Advanced");
        for (bool on : {true, false}) {
            advanced->CustomCheck()->setChecked(on);
            QCOMPARE(advanced->CustomNameEdit()->isEnabled(), on);
            QCOMPARE(advanced->CustomRunEdit()->isEnabled(), on);
        }
    }
};

ORVANE_UI_TEST(SettingsDialogTest);
#include "settings_dialog_test.moc"
