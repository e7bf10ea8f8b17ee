// The link control: colours by state, opening through the desktop's URL opener with the
// browser fallback, the failure texts, and fitting to its text.
#include <sys/stat.h>

#include <QtTest>
#include <memory>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/HyperLink.h"

namespace {

// A link that keeps its failure messages instead of showing them.
class QuietLink : public CHyperLink {
public:
    using CHyperLink::CHyperLink;
    // Failure messages, in the order Open produced them.
    QStringList failures;

protected:
    // Keeps the message instead of showing a window that would block the test.
    void ShowOpenFailure(const QString& message) override { failures << message; }
};

// Writes a shell script and makes it executable, so it can be run by name through PATH.
void WriteScript(const std::string& path, const std::string& body) {
    WriteFileText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

}  // namespace

class LinkTest : public QObject {
    Q_OBJECT

private slots:
    // The fake xdg-open writes its first argument to a file named after itself plus ".target" and
    // exits with OPENER_EXIT, or 0 when that is unset. BROWSER is removed, so the fallback stays
    // off unless a test sets it.
    void init() {
        m_dir = std::make_unique<TempDir>();
        // Only the fake opener below is on the path, so no real program opens anything.
        WriteScript(*m_dir / "xdg-open",
                    "printf '%s' \"$1\" > \"$0.target\"\nexit \"${OPENER_EXIT:-0}\"\n");
        m_path = std::make_unique<ScopedEnv>("PATH", m_dir->Path().c_str());
        m_browser = std::make_unique<ScopedEnv>("BROWSER", std::nullopt);
    }
    // Restores BROWSER, then PATH, and only then removes the directory PATH pointed at.
    void cleanup() {
        m_browser.reset();
        m_path.reset();
        m_dir.reset();
    }

    void colourFollowsTheState_data() {
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("visited");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QColor>("colour");
        const int normal = CHyperLink::kDefaultFlags;
        const int hover = normal | CHyperLink::HL_HOVERCOLOR;
        const int noFocus = normal | CHyperLink::HL_NO_FOCUS_COLOR;
        // Focus outranks visited; hover outranks everything, but only when HL_HOVERCOLOR is set.
        // With HL_NO_FOCUS_COLOR a focused visited link shows the visited colour.
        QTest::newRow("link") << false << false << false << normal << CHyperLink::kLinkColour;
        QTest::newRow("visited") << false << false << true << normal << CHyperLink::kVisitedColour;
        QTest::newRow("focused") << false << true << true << normal << CHyperLink::kFocusColour;
        QTest::newRow("over without hover colour")
            << true << false << false << normal << CHyperLink::kLinkColour;
        QTest::newRow("over") << true << true << true << hover << CHyperLink::kHoverColour;
        QTest::newRow("focus colour off")
            << false << true << true << noFocus << CHyperLink::kVisitedColour;
    }
    void colourFollowsTheState() {
        QFETCH(bool, over);
        QFETCH(bool, focused);
        QFETCH(bool, visited);
        QFETCH(int, flags);
        QFETCH(QColor, colour);
        QCOMPARE(CHyperLink::StateColour(over, focused, visited, flags), colour);
    }

    // The default flags give an underlined font, a pointing hand and the link colour. The target
    // is the text until SetURL, which sets the tool tip but keeps the text; a link without text
    // shows its URL. SetFlags replaces the whole set, so HL_NO_HAND_CURSOR alone also drops the
    // underline.
    void defaultsLookLikeALink() {
        CHyperLink link("License Agreement");
        QCOMPARE(link.Flags(), 0x15);
        QVERIFY(link.font().underline());
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link.palette().color(QPalette::WindowText), CHyperLink::kLinkColour);
        QCOMPARE(link.Target(), QStringLiteral("License Agreement"));
        link.SetURL("https://example.org/license");
        QCOMPARE(link.toolTip(), QStringLiteral("https://example.org/license"));
        QCOMPARE(link.text(), QStringLiteral("License Agreement"));

        CHyperLink bare;
        bare.SetURL("mailto:support@example.org");
        QCOMPARE(bare.text(), QStringLiteral("mailto:support@example.org"));
        bare.SetFlags(CHyperLink::HL_NO_HAND_CURSOR);
        QVERIFY(!bare.font().underline());
        QCOMPARE(bare.cursor().shape(), Qt::ArrowCursor);
    }

    // Each exit status of the opener says what went wrong and, where the user can, what to do.
    void failureTexts_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "xdg-open did not accept the link (exit status 1).";
        QTest::newRow("2") << 2 << "The file does not exist.";
        QTest::newRow("3") << 3
                           << "No program to open web links was found: xdg-open has no web "
                              "browser or handler for it. Install a web browser, or name one in "
                              "the BROWSER environment variable.";
        QTest::newRow("4") << 4
                           << "The program that xdg-open chose to open it failed (exit status "
                              "4); usually no web browser is installed. Install a web browser, "
                              "or name one in the BROWSER environment variable.";
        QTest::newRow("5") << 5 << "xdg-open ended with exit status 5.";
    }
    // Statuses 1 to 4 each have their own wording; 5 gets the generic one.
    void failureTexts() {
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        QCOMPARE(CHyperLink::OpenerExitReason(exitCode), text);
    }

    // The exit code is kept as text because it is passed through an environment variable.
    void opensThroughTheUrlOpener_data() {
        QTest::addColumn<QString>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message");
        // Every failure message starts with the quoted link and a blank line, then the reason.
        const QString link = "Can't open link 'https://example.org/orvane?a=1&b=2'.\n\n";
        QTest::newRow("opened") << "0" << true << QString();
        QTest::newRow("missing file") << "2" << false << link + CHyperLink::OpenerExitReason(2);
        QTest::newRow("no handler") << "3" << false << link + CHyperLink::OpenerExitReason(3);
        QTest::newRow("handler failed") << "4" << false << link + CHyperLink::OpenerExitReason(4);
    }
    void opensThroughTheUrlOpener() {
        QFETCH(QString, exitCode);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        // Sets the fake opener's status for this row only; it is restored when the scope ends.
        ScopedEnv exit("OPENER_EXIT", exitCode.toUtf8().constData());
        QuietLink link("Orvane home");
        link.SetURL("https://example.org/orvane?a=1&b=2");
        // Only a successful open marks the link visited. The target file shows that the URL,
        // including ? and &, reached the opener unchanged.
        QCOMPARE(link.Open(), opened);
        QCOMPARE(link.IsVisited(), opened);
        QCOMPARE(ReadFileText(*m_dir / "xdg-open.target"),
                 std::string("https://example.org/orvane?a=1&b=2"));
        QCOMPARE(link.failures, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(link.palette().color(QPalette::WindowText),
                 opened ? CHyperLink::kVisitedColour : CHyperLink::kLinkColour);
    }

    // Status 3 (no handler) turns Open to BROWSER. The entry's %s becomes the URL, so the script
    // gets --new-tab and the URL. The script writes to a temporary file and then renames it, so
    // the file is complete once it exists. The browser may finish after Open returns, which is why
    // the test waits for that file.
    void fallsBackOnTheBrowser() {
        ScopedEnv exit("OPENER_EXIT", "3");
        const std::string browser = *m_dir / "browser";
        WriteScript(browser,
                    "printf '%s|%s' \"$1\" \"$2\" > \"$0.target.tmp\"\n"
                    "/bin/mv \"$0.target.tmp\" \"$0.target\"\n");
        // The first entry starts, so /usr/bin/other after the colon is never needed.
        ScopedEnv choice("BROWSER", (browser + " --new-tab %s:/usr/bin/other").c_str());
        QuietLink link;
        link.SetURL("https://example.org/");
        QVERIFY(link.Open());
        QVERIFY(link.failures.isEmpty());
        QTRY_VERIFY(QFile::exists(QString::fromStdString(browser + ".target")));
        QCOMPARE(ReadFileText(browser + ".target"), std::string("--new-tab|https://example.org/"));

        // A browser that cannot be started: its failure is reported.
        ScopedEnv missing("BROWSER", (*m_dir / "no-such-browser").c_str());
        // A browser path with no program behind it makes Open fail with the start failure message.
        QVERIFY(!link.Open());
        QCOMPARE(link.failures, QStringList{"Can't open link 'https://example.org/'.\n\nThe web "
                                            "browser '" +
                                            QString::fromStdString(*m_dir / "no-such-browser") +
                                            "' could not be started; check the BROWSER "
                                            "environment variable."});
    }

    // With no xdg-open on PATH, the message names xdg-utils as well as a browser.
    void withoutAnOpenerNothingOpens() {
        ScopedEnv empty("PATH", (*m_dir / "empty").c_str());
        QuietLink link;
        link.SetURL("https://example.org/");
        QVERIFY(!link.Open());
        QCOMPARE(link.failures,
                 QStringList{"Can't open link 'https://example.org/'.\n\nNo program to open web "
                             "links was found: xdg-open is not installed. Install xdg-utils and a "
                             "web browser, or name a browser in the BROWSER environment "
                             "variable."});
    }

    // The link is a child owned by the window. A click gives it focus and opens it, and the focus
    // colour wins over visited. After the target file is removed, Space opens the link again; the
    // file is checked at once, without waiting.
    void clickOpensAndFocuses() {
        QWidget window;
        auto* link = new QuietLink("https://example.org/", &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(link, Qt::LeftButton);
        QTRY_VERIFY(link->hasFocus());
        QVERIFY(link->IsVisited());
        QCOMPARE(link->palette().color(QPalette::WindowText), CHyperLink::kFocusColour);
        QFile::remove(QString::fromStdString(*m_dir / "xdg-open.target"));
        QTest::keyClick(link, Qt::Key_Space);
        QVERIFY(QFile::exists(QString::fromStdString(*m_dir / "xdg-open.target")));
    }

    // With the default flags SetLinkText shrinks the link to the text width plus 5 and the text
    // height, keeping the aligned edge. Left stays at x 10; right keeps its right edge at 10 + 300
    // = 310. The centred one keeps the box's centre: 10 + 299 / 2 = 159 and 110 + 39 / 2 = 129,
    // within one pixel.
    void fitsItsTextKeepingTheAlignedEdge() {
        QWidget window;
        auto place = [&](Qt::Alignment align, int top) {
            auto* link = new CHyperLink(&window);
            link->setAlignment(align);
            link->setGeometry(10, top, 300, 40);
            link->SetLinkText("Support");
            return link;
        };
        CHyperLink* left = place(Qt::AlignLeft | Qt::AlignTop, 10);
        CHyperLink* right = place(Qt::AlignRight | Qt::AlignTop, 60);
        CHyperLink* centred = place(Qt::AlignCenter, 110);
        const QSize text = left->fontMetrics().size(Qt::TextSingleLine, "Support");
        const QSize fitted(text.width() + 5, text.height());
        QCOMPARE(left->geometry(), QRect(QPoint(10, 10), fitted));
        QCOMPARE(right->geometry(), QRect(QPoint(310 - fitted.width(), 60), fitted));
        QCOMPARE(centred->size(), fitted);
        QVERIFY(std::abs(centred->geometry().center().x() - 159) <= 1);
        QVERIFY(std::abs(centred->geometry().center().y() - 129) <= 1);

        // Without autosize the place stays.
        CHyperLink* fixed = place(Qt::AlignLeft, 160);
        // HL_UNDERLINE alone leaves out autosize, so a longer text keeps the 300 by 40 geometry.
        fixed->SetFlags(CHyperLink::HL_UNDERLINE);
        fixed->setGeometry(10, 160, 300, 40);
        fixed->SetLinkText("A much longer text than before");
        QCOMPARE(fixed->geometry(), QRect(10, 160, 300, 40));
    }

private:
    // Recreated in init; the two ScopedEnv values restore PATH and BROWSER when reset.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedEnv> m_path;
    std::unique_ptr<ScopedEnv> m_browser;
};

// Registers the class under this file's name, "controls_link_test".
ORVANE_UI_TEST(LinkTest);
#include "controls_link_test.moc"
