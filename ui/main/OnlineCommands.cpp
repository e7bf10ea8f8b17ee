/*
 * Carries out the on-line commands: the update check, feedback, documentation and About, plus the
 * weekly background update check. ReachableServer is the shared gate: it reads the web
 * configuration and stops with a message when that configuration has an error, names no server, or
 * cannot be reached. Documentation falls back from the web page to an installed README, and from
 * there to a message saying where the README is. Messages go through Tell, which hands the sink
 * and owner to ShowMessage. Pages open through Open, where a set m_opener takes the place of
 * CHyperLink::OpenTarget.
 */
#include "ui/main/OnlineCommands.h"

#include <QUrl>

#include "config/ProductInfo.h"
#include "online/Documentation.h"
#include "ui/controls/HyperLink.h"
#include "ui/dialogs/AboutDlg.h"
#include "ui/dialogs/CheckUpdatesDlg.h"
#include "ui/dialogs/FeedbackDlg.h"
#include "ui/framework/StringTable.h"

COnlineCommands::COnlineCommands(QWidget* owner) : QObject(owner), m_owner(owner) {}

COnlineCommands::~COnlineCommands() {
    m_weekly.Stop();
}

QMessageBox::StandardButton COnlineCommands::Tell(const QString& text, QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons) {
    return ShowMessage(m_sink, m_owner, kProductName, text, icon, buttons);
}

// Three checks run in order: configuration error, missing server, then unreachable server. Each
// failure shows one message and returns nullopt, so callers only test the optional. noServer lets
// each caller word the missing-server case its own way.
std::optional<WebConfig> COnlineCommands::ReachableServer(const char* noServer) {
    std::string error;
    const WebConfig config = CurrentWebConfig(&error);
    if (!error.empty()) {
        Tell(QString::fromStdString("The on-line services are off: " + error + "."),
             QMessageBox::Warning);
        return std::nullopt;
    }
    if (!config.HasServer()) {
        Tell(noServer, QMessageBox::Information);
        return std::nullopt;
    }
    if (!IsWebServerReachable(config)) {
        Tell(StringTableText(kMsgNeedInternet), QMessageBox::Information);
        return std::nullopt;
    }
    return config;
}

void COnlineCommands::CheckForUpdates() {
    if (auto config = ReachableServer()) {
        CCheckUpdatesDlg dialog(*config, m_owner);
        dialog.exec();
    }
}

void COnlineCommands::Feedback() {
    if (auto config = ReachableServer(kNoFeedbackServerText)) {
        CFeedbackDlg dialog(*config, m_owner);
        dialog.SetMessageSink(m_sink);
        dialog.exec();
    }
}

void COnlineCommands::OnlineDocumentation() {
    std::string error;
    const WebConfig config = CurrentWebConfig(&error);
    // A configuration error falls through to ReachableServer, which reports it. Only an error-free
    // configuration without a server goes straight to the README.
    if (error.empty() && !config.HasServer()) {
        // A build without a server still has its README.
        OpenInstalledDocumentation({});
        return;
    }
    auto reachable = ReachableServer();
    if (!reachable) return;
    // Cancel stops here; any other answer goes on to open the page.
    if (Tell(StringTableText(kMsgOpenBrowser), QMessageBox::Question,
             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel) {
        return;
    }
    const QString page = QString::fromStdString(BrowserLink(*reachable, kDocumentationPath));
    const QString failure = Open(page);
    // When the web page fails, its failure text is passed to the README fallback, which puts it at
    // the head of whatever message that fallback shows.
    if (!failure.isEmpty()) OpenInstalledDocumentation(CHyperLink::OpenFailureText(page, failure));
}

// An empty webFailure means the README was wanted directly. A non-empty one turns each message
// below into a warning that starts with it. For example, with an empty webFailure and a README
// that opens, nothing is shown at all.
void COnlineCommands::OpenInstalledDocumentation(const QString& webFailure) {
    const QString manual = QStringLiteral("run 'man orvane' in a terminal for the manual page");
    const QString readme = QString::fromStdString(FirstExistingFile(ReadmeCandidates()));
    if (readme.isEmpty()) {
        const QString none = QStringLiteral("No README is installed with this build; ") + manual +
                             QStringLiteral(" (when it is installed).");
        Tell(webFailure.isEmpty() ? none : webFailure + "\n\n" + none,
             webFailure.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        return;
    }
    // The local path is turned into a file URL so the same opener can handle it.
    const QString target = QUrl::fromLocalFile(readme).toString();
    const QString failure = Open(target);
    if (failure.isEmpty()) {
        if (!webFailure.isEmpty()) {
            Tell(webFailure + "\n\nThe installed documentation was opened instead: " + readme + ".",
                 QMessageBox::Warning);
        }
        return;
    }
    // The README did not open either: say where it is, so it can be read some other way.
    const QString where = "The installed documentation is " + readme +
                          ": read it in a text editor, or " + manual + ".";
    Tell((webFailure.isEmpty() ? CHyperLink::OpenFailureText(target, failure) : webFailure) +
             "\n\n" + where,
         QMessageBox::Warning);
}

QString COnlineCommands::Open(const QString& target) {
    // The opener returns an empty string on success, or otherwise the failure text that the
    // callers test with isEmpty.
    return m_opener ? m_opener(target) : CHyperLink::OpenTarget(target);
}

void COnlineCommands::About() {
    std::string error;
    // Any normalizing error is ignored here; the dialog shows whatever text comes back.
    const std::string website = NormalizeWebBase(BuiltInWebBase(), &error);
    CAboutDlg dialog(QString::fromStdString(website), QString::fromStdString(SupportMailAddress()),
                     m_owner);
    dialog.exec();
}

CWeeklyUpdateCheck::Start COnlineCommands::StartWeeklyCheck(uint32_t now,
                                                            std::function<void()> openUpdates) {
    // The callback receives the latest version text on the worker thread; that is why the question
    // is queued to this object's thread below.
    return m_weekly.StartIfDue(
        CurrentWebConfig(), now, [this, openUpdates](const std::string& latest) {
            // On the worker: the question belongs to the user-interface thread. Stopping the
            // worker in the destructor waits for this call, so `this` is alive here.
            const QString version = QString::fromStdString(latest);
            QMetaObject::invokeMethod(
                this,
                [this, version, openUpdates] {
                    QString text = StringTableText(kMsgVersionAvailable);
                    // The version replaces the "%s" placeholder in the string-table text.
                    text.replace("%s", version);
                    const auto answer =
                        Tell(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
                    // updateOffered is emitted after the question whatever the answer, and before
                    // openUpdates runs.
                    emit updateOffered(version);
                    if (answer == QMessageBox::Yes && openUpdates) openUpdates();
                },
                Qt::QueuedConnection);
        });
}
