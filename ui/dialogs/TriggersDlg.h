#pragma once

#include <QMessageBox>
#include <QString>
#include <string>
#include <vector>

#include "rules/Host.h"
#include "ui/framework/MyDialog.h"

class CMyComboBox;
class CMyListCtrl;
class CRuleDlg;
class CSession;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Triggers dialog (137): assigns the session's rules to the resources of one host and sets
// the host's notifications. Trigger checks and notifications change the given host (the
// caller's working copy); rules are added to, changed in and removed from the session at once.
//
// Cancel puts the host's triggers and notifications back as they were at opening, less any
// trigger whose rule was removed meanwhile; rules added or edited stay in the session (they are
// complete, as the rule dialog commits only on OK). So whatever button closes the dialog, the
// host names only rules the session has. User-interface thread only.
class CTriggersDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kTree = 1186,
        kRulesList = 1127,
        kAddButton = 1020,
        kEditButton = 1017,
        kRemoveButton = 1014,
        kAudioCheck = 1068,
        kVisualCheck = 1080,
        kEmailCheck = 1085,
        kEmailCombo = 1130,
        kKindIcon = 1136,
        kResourceLabel = 1133,
    };

    static constexpr int kDesignWidth = 695;
    static constexpr int kDesignHeight = 438;
    static constexpr const char* kSettingsKey =
        "Software\\Quenbury\\Orvane\\Settings\\Add Host\\Triggers";

    // The instance names of the tree, instance 0 (the aggregate) first.
    struct ResourceNames {
        std::vector<std::string> cpu, disk, net;
    };
    // The host's display names as its collector last published them.
    static ResourceNames HostNames(const CHost& host);

    CTriggersDlg(CHost& host, CSession& session, QWidget* parent = nullptr);
    CTriggersDlg(CHost& host, CSession& session, const ResourceNames& names,
                 QWidget* parent = nullptr);

    // The selected resource: kind (ResourceKind) and instance index.
    int CurrentKind() const { return m_nKind; }
    int CurrentIndex() const { return m_nIndex; }
    // Selects the tree item of that resource; false when the tree has none.
    bool SelectResource(int kind, int index);
    // The rule identifier of each row of the rules list, in shown order.
    const std::vector<std::string>& ShownRuleIds() const { return m_shownRuleIds; }

    void OnAdd();
    void OnEdit();
    void OnRemove();

    // OK: checks the notifications and stores them in the host; stays open when it refuses.
    void accept() override;
    // Cancel: restores the host as described above.
    void reject() override;
    void done(int result) override;

protected:
    // Every message, question and rule dialog goes through here, so tests can answer them.
    virtual void ShowMessage(const QString& text);
    virtual QMessageBox::StandardButton AskQuestion(const QString& text);
    // True when the rule dialog closed with OK.
    virtual bool RunRuleDialog(CRuleDlg& dialog);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillTree(const ResourceNames& names);
    void FillRules();
    void OnTreeSelection();
    void OnRuleChanged(int row, bool checked);
    void UpdateButtons();
    void UpdateEmail();
    // The session index of the one selected rule; -1 unless exactly one is selected.
    int SelectedRule() const;
    std::vector<CRule> SessionRules() const;
    void RemoveRuleEverywhere(const std::string& id);

    CHost& m_host;
    CSession& m_session;
    std::vector<CTrigger> m_savedTriggers;
    CNotification m_savedNotification;
    int m_nKind = 0;
    int m_nIndex = 0;
    bool m_bFilling = false;
    std::vector<std::string> m_shownRuleIds;

    QTreeWidget* m_pTree = nullptr;
    CMyListCtrl* m_pRules = nullptr;
    QLabel* m_pKindIcon = nullptr;
    QLabel* m_pResource = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pRemove = nullptr;
    QCheckBox* m_pAudio = nullptr;
    QCheckBox* m_pVisual = nullptr;
    QCheckBox* m_pEmail = nullptr;
    CMyComboBox* m_pRecipient = nullptr;
};
