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

std::optional<WebConfig> COnlineCommands::ReachableServer() {
    std::string error;
    const WebConfig config = CurrentWebConfig(&error);
    if (!error.empty()) {
        Tell(QString::fromStdString("The on-line services are off: " + error + "."),
             QMessageBox::Warning);
        return std::nullopt;
    }
    if (!config.HasServer()) {
        Tell(kNoWebServerText, QMessageBox::Information);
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
    if (auto config = ReachableServer()) {
        CFeedbackDlg dialog(*config, m_owner);
        dialog.SetMessageSink(m_sink);
        dialog.exec();
    }
}

void COnlineCommands::OnlineDocumentation() {
    std::string error;
    const WebConfig config = CurrentWebConfig(&error);
    if (error.empty() && !config.HasServer()) {
        // A build without a server still has its README.
        const std::string readme = FirstExistingFile(ReadmeCandidates());
        if (readme.empty()) {
            Tell("No documentation is installed with this build.", QMessageBox::Information);
            return;
        }
        Open(QUrl::fromLocalFile(QString::fromStdString(readme)).toString());
        return;
    }
    auto reachable = ReachableServer();
    if (!reachable) return;
    if (Tell(StringTableText(kMsgOpenBrowser), QMessageBox::Question,
             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel) {
        return;
    }
    Open(QString::fromStdString(BrowserLink(*reachable, kDocumentationPath)));
}

void COnlineCommands::Open(const QString& target) {
    if (m_opener) {
        m_opener(target);
        return;
    }
    // The link control opens it, and says why when it cannot.
    CHyperLink link(m_owner);
    link.hide();
    link.SetURL(target);
    link.Open();
}

void COnlineCommands::About() {
    std::string error;
    const std::string website = NormalizeWebBase(BuiltInWebBase(), &error);
    CAboutDlg dialog(QString::fromStdString(website), QString::fromStdString(SupportMailAddress()),
                     m_owner);
    dialog.exec();
}

CWeeklyUpdateCheck::Start COnlineCommands::StartWeeklyCheck(uint32_t now,
                                                            std::function<void()> openUpdates) {
    return m_weekly.StartIfDue(
        CurrentWebConfig(), now, [this, openUpdates](const std::string& latest) {
            // On the worker: the question belongs to the user-interface thread. Stopping the
            // worker in the destructor waits for this call, so `this` is alive here.
            const QString version = QString::fromStdString(latest);
            QMetaObject::invokeMethod(
                this,
                [this, version, openUpdates] {
                    QString text = StringTableText(kMsgVersionAvailable);
                    text.replace("%s", version);
                    const auto answer =
                        Tell(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
                    emit updateOffered(version);
                    if (answer == QMessageBox::Yes && openUpdates) openUpdates();
                },
                Qt::QueuedConnection);
        });
}
