// At a 14 pt font every window of the framework still fits a 1280 x 720 screen at its minimum
// size, and no label, check box or button is narrower than its text or touches the control
// beside it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <QPointer>

#include "app/HostCommands.h"
#include "logging/ActivityLog.h"
#include "logging/LogLevel.h"
#include "nettools/NetworkScanner.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/dialogs/ActivityLogDlg.h"
#include "ui/dialogs/FindComputersDlg.h"
#include "ui/dialogs/RuleDlg.h"
#include "ui/logview/ApplicationLogDlg.h"
#include "ui/logview/ReportLogDlg.h"
#include "ui/settings/SettingsDlg.h"
#include "ui/settings/SettingsPages.h"

namespace {

const QSize kSmallScreen(1280, 720);

// The width the control's text needs; 0 for controls without one or whose text wraps.
int TextNeed(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        // A button's minimum width is the style's, more than its text needs.
        QString text = button->text();
        return text.isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(text.remove('&')) + 8;
    }
    if (auto* check = qobject_cast<const QAbstractButton*>(control)) {
        return check->text().isEmpty() ? 0 : check->sizeHint().width();
    }
    return 0;
}

QString Describe(const QWidget* control) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
    return QString("%1 '%2' at %3,%4 %5 wide")
        .arg(control->metaObject()->className(), text)
        .arg(control->x())
        .arg(control->y())
        .arg(control->width());
}

// The cut or touching texts of the window's shown controls.
QStringList CutTexts(const QWidget* window) {
    QStringList cut;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        if (!control->isVisibleTo(window)) continue;
        const int need = TextNeed(control);
        if (need == 0) continue;
        if (need > control->width()) {
            cut << Describe(control) + QString(", needs %1").arg(need);
            continue;
        }
        // The text's extent must not reach a sibling beside it (a value after its label).
        const QRect text(control->pos(), QSize(need, control->height()));
        for (const QWidget* other : controls) {
            if (other == control || other->parentWidget() != control->parentWidget() ||
                !other->isVisibleTo(window) || qobject_cast<const QGroupBox*>(other) ||
                other->inherits("QFrame") && !other->inherits("QAbstractScrollArea") &&
                    !other->inherits("QLabel"))
                continue;
            if (text.intersects(other->geometry()))
                cut << Describe(control) + " touches " + Describe(other);
        }
    }
    return cut;
}

// At the window's minimum size, the tightest its controls get.
void CheckWindow(QWidget* window, const QString& name) {
    window->setWindowState(Qt::WindowNoState);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize minimum = window->minimumSize();
    window->resize(minimum);
    QTRY_COMPARE(window->size(), minimum);
    QVERIFY2(minimum.width() <= kSmallScreen.width() && minimum.height() <= kSmallScreen.height(),
             qPrintable(QString("%1: minimum %2 x %3").arg(name).arg(minimum.width())
                            .arg(minimum.height())));
    const QStringList cut = CutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(name + ": " + cut.join("; ")));
}

}  // namespace

class FontFitTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home.Begin();
        m_font = QApplication::font();
    }
    void cleanup() {
        QApplication::setFont(m_font);
        m_home.End();
    }

    void windowsFitAtEachFont_data() {
        QTest::addColumn<double>("points");
        // The design font too: what was designed must not be cut either.
        for (double points : {9.0, 12.0, 14.0}) QTest::newRow(qPrintable(QString("%1 pt").arg(points))) << points;
    }
    void windowsFitAtEachFont() {
        QFETCH(double, points);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
        const MessageSink quiet = [](const QString&, QMessageBox::Icon,
                                     QMessageBox::StandardButtons) { return QMessageBox::Ok; };
        CLogViewerDlg::SetDefaultMessageSink(quiet);

        {
            HostCommandPrograms programs;
            CSettingsDlg settings;
            AddSettingsPages(settings, programs, nullptr);
            for (int page = 0; page < settings.PageCount(); ++page) {
                settings.SelectPage(page);
                CheckWindow(&settings, "Settings - " + settings.PathName(page));
            }
        }
        for (QPointer<CLogViewerDlg> viewer : {static_cast<CLogViewerDlg*>(CApplicationLogDlg::Open(nullptr)),
                                               static_cast<CLogViewerDlg*>(CReportLogDlg::Open(nullptr))}) {
            CheckWindow(viewer, viewer->windowTitle());
            viewer->close();  // the window deletes itself once its query stopped
            QTRY_VERIFY_WITH_TIMEOUT(viewer.isNull(), 30000);
        }
        {
            CNetworkScanner scanner;
            CFindComputersDlg find(scanner, {});
            CheckWindow(&find, "Find Computers");
        }
        {
            CActivityLog log(nullptr, LOG_DEBUG, nullptr);
            CActivityLogDlg activity(log, "host");
            CheckWindow(&activity, "Activity Log");
        }
        for (int kind = 0; kind < 4; ++kind) {
            CRuleDlg rule(kind, {});
            CheckWindow(&rule, QString("Rule of kind %1").arg(kind));
        }
    }

private:
    PerTestHome m_home;
    QFont m_font;
};

ORVANE_UI_TEST(FontFitTest);
#include "framework_font_fit_test.moc"
