/*
 * Implements the Add Host and Edit Host dialog. It builds fixed-position controls, then loads them
 * either from the session host being edited or from defaults saved in the registry. On OK or
 * Triggers..., it validates the entry, fills the private host copy with Setup and can run a single
 * CM_VERIFY connection under a progress dialog. While that runs, a scoped hook passes the connect
 * thread's unknown-host-key questions to the user-interface thread as blocking calls, but only for
 * the host being checked. OK then applies the chosen trigger mode, copying assignments from
 * another host when asked, and saves the name history and defaults.
 */
#include "ui/dialogs/HostDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "engine/EngineTypes.h"
#include "engine/HostStatusTexts.h"
#include "engine/MachineConnector.h"
#include "session/Session.h"
#include "ui/controls/MyComboBox.h"
#include "ui/dialogs/TriggersDlg.h"
#include "ui/framework/ProgressDlg.h"
#include "ui/framework/TextConversion.h"

namespace {

// What the connect thread's question reaches; read and cleared on the user-interface thread.
struct HostKeyAsker {
    // Shows the question on the user-interface thread; true when the key is accepted.
    std::function<bool(const std::string&, const std::string&, const std::string&)> ask;
    // The host name as entered; questions about any other host are refused.
    std::string host;
    // Cleared by the scope's destructor, after which every question is refused.
    bool active = true;
};

// Asks about unknown host keys of one host while it lives, and puts the previous policy back.
// A connect thread that outlives a cancelled check finds the question closed and refuses.
class HostKeyQuestionScope {
public:
    // Saves the current policy and question first, so the destructor can put both back.
    explicit HostKeyQuestionScope(std::shared_ptr<HostKeyAsker> asker)
        : m_asker(std::move(asker)),
          m_policy(GetUnknownHostKeyPolicy()),
          m_question(GetHostKeyQuestion()) {
        // The hook holds its own reference, so the asker stays alive for a connect thread still
        // running after the scope ends.
        std::shared_ptr<HostKeyAsker> shared = m_asker;
        SetHostKeyQuestion([shared](const std::string& host, const std::string& keyType,
                                    const std::string& fingerprint) {
            // The lambda below captures accepted and the arguments by reference;
            // BlockingQueuedConnection makes this thread wait until the user-interface thread has
            // run it.
            bool accepted = false;
            if (!QCoreApplication::instance()) return accepted;  // the program is ending
            // Only the host being checked is asked about; another host's unknown key is refused.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    // Checked on the user-interface thread, where the destructor also clears
                    // active, so a late question after a cancel gets false.
                    if (shared->active && host == shared->host) {
                        accepted = shared->ask(host, keyType, fingerprint);
                    }
                },
                Qt::BlockingQueuedConnection);
            return accepted;
        });
        // The question is installed before the policy switches to Ask.
        SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::Ask);
    }
    // Clears active before restoring, so a question still queued at this point is refused.
    ~HostKeyQuestionScope() {
        m_asker->active = false;
        SetUnknownHostKeyPolicy(m_policy);
        SetHostKeyQuestion(m_question);
    }
    HostKeyQuestionScope(const HostKeyQuestionScope&) = delete;
    HostKeyQuestionScope& operator=(const HostKeyQuestionScope&) = delete;

private:
    std::shared_ptr<HostKeyAsker> m_asker;
    UnknownHostKeyPolicy m_policy;
    HostKeyQuestion m_question;
};

}  // namespace

CHostDlg::CHostDlg(CSession& session, int editIndex, QWidget* parent)
    : CMyDialog(parent), m_session(session) {
    // Any index outside the session, such as -1 or the host count, leaves the dialog in add mode.
    if (editIndex >= 0 && editIndex < session.GetHostCount()) {
        m_nEditIndex = editIndex;
        m_bEdit = true;
        m_host = *session.GetHost(editIndex);
    }
    // The controls must exist before LoadValues fills them.
    BuildControls();
    LoadValues();
}

CHostDlg::~CHostDlg() = default;

// Called after construction, it overrides the text LoadValues put into the combo.
void CHostDlg::SetHostName(const QString& name) {
    m_strHost = name;
    m_pHost->setEditText(name);
}

void CHostDlg::BuildControls() {
    setWindowTitle(m_bEdit ? "Edit Host" : "Add Host");
    resize(kDesignWidth, kDesignHeight);
    // The generic lambda returns the concrete pointer type, so no casts are needed; id 0 leaves
    // labels and boxes without a control id.
    auto place = [this](auto* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    place(new QLabel("Host name or IP address:", this), 0, 12, 10, 356, 20);
    m_pHost = place(new CMyComboBox(this), kHostCombo, 12, 30, 356, 26);
    m_pHost->setEditable(true);
    m_pVerify =
        place(new QCheckBox("Verify connection to host", this), kVerifyCheck, 12, 62, 356, 22);

    auto* login = place(new QGroupBox(this), 0, 12, 90, 356, 92);
    m_pLogin = place(new QCheckBox("Administrator Login", this), kLoginCheck, 20, 90, 200, 22);
    m_pUserLabel = place(new QLabel("User name:", this), 0, 24, 118, 86, 24);
    m_pUser = place(new QLineEdit(this), kUserEdit, 112, 118, 244, 24);
    m_pPasswordLabel = place(new QLabel("Password:", this), 0, 24, 148, 86, 24);
    m_pPassword = place(new QLineEdit(this), kPasswordEdit, 112, 148, 244, 24);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // The login checkbox sits on the group box's top edge as its title; lowering the box keeps the
    // checkbox drawn above it.
    login->lower();

    place(new QGroupBox("Triggers and notifications", this), 0, 12, 190, 356, 128);
    m_pModeDisabled = place(new QRadioButton("Disabled", this), kModeDisabled, 24, 212, 240, 22);
    m_pModeCustom = place(new QRadioButton("Use custom triggers and notifications", this),
                          kModeCustom, 24, 238, 250, 22);
    m_pTriggers = place(new QPushButton("Triggers...", this), kTriggersButton, 276, 236, 82, 26);
    m_pModeCopy = place(new QRadioButton("Copy triggers and notifications from", this), kModeCopy,
                        24, 264, 332, 22);
    m_pSource = place(new CMyComboBox(this), kSourceCombo, 42, 288, 316, 24);
    // The button ids 0 to 2 match the values TriggersMode returns.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_pModeDisabled, 0);
    modes->addButton(m_pModeCustom, 1);
    modes->addButton(m_pModeCopy, 2);

    auto* ok = place(new QPushButton("OK", this), 0, 186, 328, 86, 27);
    auto* cancel = place(new QPushButton("Cancel", this), 0, 282, 328, 86, 27);
    ok->setDefault(true);

    InitDialog();
    connect(m_pLogin, &QCheckBox::toggled, this, &CHostDlg::OnLoginToggled);
    // idToggled fires for the button turned off and for the one turned on; reacting only to on
    // runs OnModeChanged once per change.
    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) OnModeChanged();
    });
    connect(m_pTriggers, &QPushButton::clicked, this, &CHostDlg::OnTriggers);
    connect(ok, &QPushButton::clicked, this, &CHostDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CHostDlg::reject);
}

void CHostDlg::LoadValues() {
    m_pHost->LoadHistory("Host", kRegistryKey);
    if (m_bEdit) {
        m_strHost = ToQString(m_host.GetHost());
        m_strUserName = ToQString(m_host.GetUserName());
        m_strPassword = ToQString(m_host.GetPassword());
        m_pLogin->setChecked(m_host.GetLogin());
    } else {
        // In add mode, verify, login and user name come from saved defaults, and are off or empty
        // if the key cannot be opened; the password is not saved and stays empty.
        CRegistry reg;
        uint32_t verify = 0, login = 0;
        std::string user;
        if (reg.Create(HKEY_CURRENT_USER, "%s", kRegistryKey) == ERROR_SUCCESS) {
            reg.ReadDword("VerifyConnection", verify, 0);
            reg.ReadDword("Login", login, 0);
            reg.ReadString("UserName", user, std::string());
        }
        m_pVerify->setChecked(verify != 0);
        m_pLogin->setChecked(login != 0);
        m_strUserName = ToQString(user);
    }
    m_pHost->setEditText(m_strHost);
    m_pUser->setText(m_strUserName);
    m_pPassword->setText(m_strPassword);

    // Item data keeps the session index, so with hosts A, B, C while editing B, the items are A
    // with 0 and C with 2.
    const std::string self = m_host.GetHost();
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        const std::string name = m_session.GetHost(i)->GetHost();
        if (name != self) m_pSource->AddItem(ToQString(name), i);
    }
    if (m_pSource->count() > 0) m_pSource->setCurrentIndex(0);

    (m_host.m_bTriggersActive ? m_pModeCustom : m_pModeDisabled)->setChecked(true);
    // Called directly, because setChecked emits no signal when the state does not change.
    OnLoginToggled();
    OnModeChanged();
}

int CHostDlg::TriggersMode() const {
    if (m_pModeCopy->isChecked()) return 2;
    return m_pModeCustom->isChecked() ? 1 : 0;
}

void CHostDlg::OnLoginToggled() {
    const bool on = m_pLogin->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(m_pUserLabel), static_cast<QWidget*>(m_pUser),
          static_cast<QWidget*>(m_pPasswordLabel), static_cast<QWidget*>(m_pPassword)}) {
        w->setEnabled(on);
    }
}

void CHostDlg::OnModeChanged() {
    const int mode = TriggersMode();
    const bool sources = m_pSource->count() > 0;
    m_pTriggers->setEnabled(mode == 1);
    m_pSource->setEnabled(mode == 2 && sources);
    // Copy stays enabled while it is checked, even with no source host, so the checked button is
    // never disabled.
    m_pModeCopy->setEnabled(mode == 2 || sources);
}

bool CHostDlg::Validate() {
    // Only the host name is trimmed; user name and password are kept as typed.
    m_strHost = m_pHost->currentText().trimmed();
    m_strUserName = m_pUser->text();
    m_strPassword = m_pPassword->text();
    if (m_strHost.isEmpty()) {
        ShowMessage("The host name cannot be empty.", QMessageBox::Information);
        m_pHost->setFocus();
        return false;
    }
    // A port out of range is refused here, before any lookup or connection.
    const HostEntry entry = ParseHostEntry(m_strHost.toStdString());
    if (!entry.error.empty()) {
        ShowMessage(
            QString("The host '%1' cannot be used: %2.").arg(m_strHost, ToQString(entry.error)),
            QMessageBox::Information);
        m_pHost->setFocus();
        return false;
    }
    if (m_pLogin->isChecked() && (m_strUserName.isEmpty() || m_strPassword.isEmpty())) {
        ShowMessage("The user name and password cannot be empty.", QMessageBox::Information);
        (m_strUserName.isEmpty() ? m_pUser : m_pPassword)->setFocus();
        return false;
    }
    return true;
}

bool CHostDlg::IsDuplicate(const std::string& name) const {
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        const CHost* host = m_session.GetHost(i);
        // A name matching either the host name or the address of any session host counts as a
        // duplicate.
        if (host->GetHost() == name || host->GetAddress() == name) return true;
    }
    return false;
}

void CHostDlg::SetupConnection() {
    m_host.Setup(m_strHost.toStdString(), m_strUserName.toStdString(), m_strPassword.toStdString(),
                 m_pLogin->isChecked(), false);
}

CHostDlg::VerifyResult CHostDlg::Verify() {
    // Named as entered: resolution replaces the collector's name by the canonical one.
    const std::string entered = m_host.GetHost();
    auto asker = std::make_shared<HostKeyAsker>();
    asker->host = entered;
    asker->ask = [this](const std::string& host, const std::string& keyType,
                        const std::string& fingerprint) {
        return AskHostKey(host, keyType, fingerprint);
    };
    // One attempt: a failed check must not turn into a retrying connection.
    const unsigned delay = m_host.m_nReconnectDelay;
    m_host.m_nReconnectDelay = 0;
    int result = 0;
    {
        // The scope ends with this block, so the question hook is removed as soon as the progress
        // dialog returns.
        HostKeyQuestionScope scope(asker);
        m_host.StartThread(CM_VERIFY);
        CProgressDlg progress(this);
        progress.m_strMessage = "Connecting to host...";
        progress.m_pBusy1 = &m_host.m_bRunning;
        progress.m_pCancel = &m_host.m_bStop;
        // Cancel also breaks off a fetch under way; the run works on this dialog's host, so
        // the window waits for its end, which the disconnect makes quick.
        progress.m_cancelWork = [this] {
            m_host.Disconnect(false);
            return false;
        };
        result = RunProgress(progress);
    }
    // Read while the delay is 0, so the reason does not promise a retry.
    m_strVerifyFailure =
        m_host.m_bFailed ? ToQString(HostFailureReason(m_host, "\n", entered)) : QString();
    m_host.m_nReconnectDelay = delay;
    // RunProgress returns 2 on cancel; no reason or message is shown then.
    if (result == 2) return VerifyResult::Cancelled;
    // This message is shown in addition to the Failed result.
    if (m_host.HostKeyChanged()) {
        ShowMessage(QString("The host key of '%1' has changed: it is not the key known for this "
                            "host in ~/.ssh/known_hosts. The connection was refused, as someone "
                            "may be intercepting it.")
                        .arg(ToQString(entered)),
                    QMessageBox::Critical);
    }
    return m_host.m_bFailed ? VerifyResult::Failed : VerifyResult::Succeeded;
}

QString CHostDlg::VerifyQuestion(const QString& reason) {
    return QString("Failed to verify the connection:\n\n%1\n\nDo you still want to add this host?")
        .arg(reason);
}

bool CHostDlg::AskHostKey(const std::string& host, const std::string& keyType,
                          const std::string& fingerprint) {
    return AskYesNo(QString("The host key of '%1' is not known yet.\n\nIts %2 key fingerprint "
                            "is:\n%3\n\nDo you trust this host and want to add its key to "
                            "~/.ssh/known_hosts?")
                        .arg(ToQString(host), ToQString(keyType), ToQString(fingerprint)),
                    QMessageBox::Question);
}

void CHostDlg::OnTriggers() {
    // The check runs here even when the verify box is off, and a failure only shows the reason,
    // unlike OK, which offers to go on.
    if (!Validate()) return;
    SetupConnection();
    const VerifyResult result = Verify();
    if (result == VerifyResult::Cancelled) return;
    if (result == VerifyResult::Failed) {
        ShowMessage(m_strVerifyFailure, QMessageBox::Critical);
        return;
    }
    // The Triggers dialog edits a copy; m_host takes it only when that dialog closes with OK.
    CHost copy;
    copy = m_host;
    if (RunTriggersDialog(copy)) m_host = copy;
}

void CHostDlg::accept() {
    if (!Validate()) return;
    // Edit mode skips the duplicate check, since the host would match itself.
    if (!m_bEdit && IsDuplicate(m_strHost.toStdString())) {
        ShowMessage("This host is already in the host list.", QMessageBox::Information);
        return;
    }
    SetupConnection();
    if (m_pVerify->isChecked()) {
        const VerifyResult result = Verify();
        if (result == VerifyResult::Cancelled) return;
        // After a failed check, answering No keeps this dialog open.
        if (result == VerifyResult::Failed &&
            !AskYesNo(VerifyQuestion(m_strVerifyFailure), QMessageBox::Question)) {
            return;
        }
    }
    const int mode = TriggersMode();
    const int source = m_pSource->currentData().toInt();
    // The source must still be a valid index into the session's hosts when the dialog closes.
    if (mode == 2 && m_pSource->currentIndex() >= 0 && source < m_session.GetHostCount()) {
        // Assignments only; this host keeps its own notification settings.
        m_host.m_arrTriggers.clear();
        for (const CTrigger& trigger : m_session.GetHost(source)->m_arrTriggers) {
            m_host.m_arrTriggers.emplace_back(trigger.m_nResourceKind, trigger.m_nResourceIndex,
                                              trigger.m_strRuleId);
        }
    }
    m_host.m_bTriggersActive = mode;
    // Saved before closing; if the registry key cannot be created, only the defaults are lost, and
    // the dialog still closes.
    SaveValues();
    CMyDialog::accept();
}

void CHostDlg::SaveValues() {
    m_pHost->SaveHistory("Host", kRegistryKey);
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", kRegistryKey) != ERROR_SUCCESS) return;
    reg.WriteDword("VerifyConnection", m_pVerify->isChecked() ? 1 : 0);
    reg.WriteDword("Login", m_pLogin->isChecked() ? 1 : 0);
    reg.WriteString("UserName", m_strUserName.toStdString());
}

void CHostDlg::ShowMessage(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, kProductName, text, QMessageBox::Ok, this);
    box.exec();
}

bool CHostDlg::AskYesNo(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, kProductName, text, QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

int CHostDlg::RunProgress(CProgressDlg& progress) {
    return progress.exec();
}

bool CHostDlg::RunTriggersDialog(CHost& copy) {
    CTriggersDlg dialog(copy, m_session, this);
    return dialog.exec() == QDialog::Accepted;
}
