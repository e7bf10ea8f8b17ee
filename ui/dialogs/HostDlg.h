#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

#include "rules/Host.h"
#include "ui/framework/MyDialog.h"

class CMyComboBox;
class CProgressDlg;
class CSession;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Add Host / Edit Host dialog (136): the host name with its history, an optional login, a
// check of the connection and how the host's triggers are chosen. It works on a private copy
// of the host that the caller reads with GetHost() after exec() returned Accepted and adds to
// the session or copies back. The session is read, never changed, and must outlive the
// dialog. User-interface thread only.
class CHostDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kHostCombo = 1185,
        kVerifyCheck = 1365,
        kLoginCheck = 1038,
        kUserEdit = 1058,
        kPasswordEdit = 1047,
        kModeDisabled = 1384,
        kModeCustom = 1366,
        kModeCopy = 1028,
        kTriggersButton = 1035,
        kSourceCombo = 1367,
    };
    enum class VerifyResult { Succeeded, Failed, Cancelled };

    static constexpr const char* kRegistryKey = "Software\\Quenbury\\Orvane\\Settings\\Add Host";
    static constexpr int kDesignWidth = 380;
    static constexpr int kDesignHeight = 366;

    // editIndex: the session host to edit, or -1 to add a new one.
    // Rules edited through "Triggers..." change the session at once, hence not const.
    CHostDlg(CSession& session, int editIndex, QWidget* parent = nullptr);
    ~CHostDlg() override;

    bool IsEditMode() const { return m_bEdit; }
    // A new host with its name filled in (a computer found on the network).
    void SetHostName(const QString& name);
    const CHost& GetHost() const { return m_host; }
    // 0 disabled, 1 custom triggers, 2 copied from another host.
    int TriggersMode() const;

    // OK: validates, refuses a duplicate, verifies when asked, then stores the choices.
    void accept() override;
    // "Triggers...": validates and verifies, then opens the Triggers dialog on a copy.
    void OnTriggers();
    // One CM_VERIFY run of the copy under the progress dialog; an unknown host key met on the
    // way is asked about. A failure leaves its reason in VerifyFailure().
    VerifyResult Verify();
    // Why the last check failed: the failed step and what the connection ran into.
    const QString& VerifyFailure() const { return m_strVerifyFailure; }
    // The question of a failed check at OK, carrying its reason.
    static QString VerifyQuestion(const QString& reason);

protected:
    // Every message and question goes through here, so tests can record and answer them.
    virtual void ShowMessage(const QString& text, QMessageBox::Icon icon);
    virtual bool AskYesNo(const QString& text, QMessageBox::Icon icon);
    // Runs the progress dialog; returns its result (1 done, 2 cancelled).
    virtual int RunProgress(CProgressDlg& progress);
    // Opens the Triggers dialog on the copy; true when it closed with OK.
    virtual bool RunTriggersDialog(CHost& copy);

private:
    void BuildControls();
    void LoadValues();
    void OnLoginToggled();
    void OnModeChanged();
    bool Validate();
    bool IsDuplicate(const std::string& name) const;
    void SetupConnection();
    bool AskHostKey(const std::string& host, const std::string& keyType,
                    const std::string& fingerprint);
    void SaveValues();

    CSession& m_session;
    int m_nEditIndex = -1;
    bool m_bEdit = false;
    CHost m_host;
    QString m_strHost, m_strUserName, m_strPassword;
    QString m_strVerifyFailure;

    CMyComboBox* m_pHost = nullptr;
    QCheckBox* m_pVerify = nullptr;
    QCheckBox* m_pLogin = nullptr;
    QLabel* m_pUserLabel = nullptr;
    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QRadioButton* m_pModeDisabled = nullptr;
    QRadioButton* m_pModeCustom = nullptr;
    QRadioButton* m_pModeCopy = nullptr;
    QPushButton* m_pTriggers = nullptr;
    CMyComboBox* m_pSource = nullptr;
};
