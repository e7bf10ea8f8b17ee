#pragma once

#include <QMessageBox>
#include <QString>
#include <vector>

#include "rules/Rule.h"
#include "ui/framework/MyDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The Add Rule / Edit Rule dialog (159): a watched value of one resource kind, above or below
// a threshold with a unit offered for that value, for a duration. OK builds the rule and, when
// adding, refuses one that the session already has with the same threshold and duration in
// base units. Read the result with GetRule() after exec() returned Accepted. The rule list is
// copied at construction. User-interface thread only.
class CRuleDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kValueCombo = 1098,
        kDirectionCombo = 1092,
        kThresholdEdit = 1109,
        kUnitCombo = 1089,
        kDurationEdit = 1112,
        kDurationUnitCombo = 1095,
        kKindGroup = 1141,
        kKindIcon = 1139,
    };

    // Add mode for a resource kind (ResourceKind); the new rule gets a new identifier.
    CRuleDlg(int kind, const std::vector<CRule>& sessionRules, QWidget* parent = nullptr);
    // Edit mode on a copy of the rule; the result keeps its identifier.
    CRuleDlg(const CRule& rule, const std::vector<CRule>& sessionRules, QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 370;
    static constexpr int kDesignHeight = 176;

    bool IsEditMode() const { return m_bEdit; }
    const CRule& GetRule() const { return m_rule; }

    // OK: validates and builds the rule; the dialog stays open when it refuses.
    void accept() override;

protected:
    // Every message the dialog shows goes through here, so tests can record them.
    virtual void ShowMessage(const QString& text, QMessageBox::Icon icon);

private:
    void BuildControls();
    void FillUnits();
    void LoadRule();
    // A whole number from the edit, or the framework's message with the edit focused.
    bool ReadNumber(QLineEdit* edit, int32_t& number);
    bool IsDuplicate(const CRule& rule) const;

    int m_nKind = 0;
    bool m_bEdit = false;
    CRule m_rule;
    int32_t m_nDuration = 0;
    int32_t m_nValue = 0;
    std::vector<CRule> m_sessionRules;

    QGroupBox* m_pGroup = nullptr;
    QLabel* m_pIcon = nullptr;
    QComboBox* m_pValue = nullptr;
    QComboBox* m_pDirection = nullptr;
    QLineEdit* m_pThreshold = nullptr;
    QComboBox* m_pUnit = nullptr;
    QLineEdit* m_pDuration = nullptr;
    QComboBox* m_pDurationUnit = nullptr;
};
