/*
 * Shared base for pages that log to an ODBC data source. The constructor places the Disable and
 * ODBC radios, the combo, Manage and the disconnect group, and records the controls that follow
 * the ODBC radio. Derived pages add their own through AddOdbcControls and then call ShowValues.
 * SelectedDataSource reads the combo's item data as an index into m_sources, so the combo must
 * only be refilled through Fill. On OK a derived page calls CheckChosenDataSource, which runs
 * VerifyDataSource on a worker with a progress window and lets the page accept only on a result of
 * 0 without cancel.
 */
#include "ui/settings/DataSourcePage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <optional>

#include "config/Settings.h"
#include "logging/LogDataSource.h"
#include "ui/controls/DataSourceCombo.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"
#include "ui/dialogs/DataSourcesDlg.h"
#include "ui/framework/BackgroundTask.h"
#include "ui/framework/TextConversion.h"

CDataSourcePage::CDataSourcePage(const LogTable& table, const ControlIds& ids, int settingsTop,
                                 ISecretStore* store, QWidget* parent)
    : CSettingsPage(parent), m_table(table), m_pStore(store) {
    m_pDisable = Place(new QRadioButton("Disable", this), ids.disable, 12, 12, 200, 22);
    m_pOdbc = Place(new QRadioButton("ODBC", this), ids.odbc, 12, 40, 64, 22);
    m_pCombo = Place(new CElidedDropDown(this), ids.combo, 80, 39, 294, 24);
    m_pManage = Place(new QPushButton("Manage...", this), ids.manage, 380, 38, 88, 26);
    // Keeps Manage from becoming the default button, so Enter does not open the dialog.
    m_pManage->setAutoDefault(false);
    auto* modes = new QButtonGroup(this);
    // The group makes the two radios exclusive. The toggle handler asks the ODBC radio directly
    // rather than using these ids.
    modes->addButton(m_pDisable, 0);
    modes->addButton(m_pOdbc, 1);

    m_pSettings = Place(new QGroupBox("Settings", this), kSettingsGroup, 12, settingsTop, 456, 62);
    const int row = settingsTop + 26;
    auto* allow = Place(new CElidedLabel(this), kAllowLabel, 24, row, 150, 24);
    allow->SetText("Allow disconnects for");
    m_pDisconnect = DigitsEdit(ids.disconnect, 178, row, 60, 24);
    auto* seconds = Place(new CElidedLabel(this), kSecondsLabel, 246, row, 170, 24);
    seconds->SetText("seconds");
    // Moves the group box beneath the label and edit that lie over it, so it does not cover them.
    m_pSettings->lower();
    AddOdbcControls({m_pCombo, m_pManage, m_pSettings, allow, m_pDisconnect, seconds});

    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) UpdateControls();
    });
    connect(m_pManage, &QPushButton::clicked, this, &CDataSourcePage::OnManage);
}

void CDataSourcePage::AddOdbcControls(std::initializer_list<QWidget*> controls) {
    m_odbcControls.insert(m_odbcControls.end(), controls);
}

void CDataSourcePage::ShowValues(bool enabled, const std::string& dataSource, int disconnect) {
    m_pDisconnect->setText(QString::number(disconnect));
    // Logging to a data source that is not listed any more would only fail.
    const bool listed = Fill(dataSource);
    (enabled && listed ? m_pOdbc : m_pDisable)->setChecked(true);
    UpdateControls();
    // Runs last, after the derived page's controls and the values are in place.
    InitDialog();
}

QString CDataSourcePage::EntryText(const OdbcDataSource& source) {
    return DataSourceEntryText(source);
}

bool CDataSourcePage::Fill(const std::string& select) {
    std::vector<OdbcDataSource> sources;
    OdbcResult listed = ListDataSources(sources);
    // A failed listing leaves m_sources empty, so no old index can select anything.
    m_sources = listed.ok ? std::move(sources) : std::vector<OdbcDataSource>();
    const int matched = FillDataSourceCombo(*m_pCombo, m_sources, select);
    // What the empty list shows says why it is empty.
    m_pCombo->setPlaceholderText(listed.ok ? QString("There are no data sources.")
                                           : "The data sources could not be listed: " +
                                                 ToQString(listed.error));
    // A negative result from FillDataSourceCombo means the requested name was not matched.
    return matched >= 0;
}

std::string CDataSourcePage::SelectedDataSource() const {
    // Example: with three sources, item data 2 gives m_sources[2].name. Missing data or 3 gives an
    // empty string.
    const int index = m_pCombo->currentData().isValid() ? m_pCombo->currentData().toInt() : -1;
    if (index < 0 || index >= static_cast<int>(m_sources.size())) return {};
    return m_sources[static_cast<std::size_t>(index)].name;
}

void CDataSourcePage::DataSourcesChanged() {
    // The list is refilled by name, because indices may shift when the data sources change.
    Fill(SelectedDataSource());
    UpdateControls();
}

bool CDataSourcePage::IsOdbcChosen() const {
    return m_pOdbc->isChecked();
}

void CDataSourcePage::UpdateControls() {
    const bool odbc = IsOdbcChosen();
    for (QWidget* control : m_odbcControls) control->setEnabled(odbc);
}

void CDataSourcePage::OnManage() {
    CDataSourcesDlg dialog(LogsUsingDataSource, m_pStore, this);
    // A non-empty name proves currentData is a valid, in-range index before it is used directly
    // below.
    if (!SelectedDataSource().empty()) {
        const OdbcDataSource& source =
            m_sources[static_cast<std::size_t>(m_pCombo->currentData().toInt())];
        dialog.SelectSource(source.name, source.kind);
    }
    dialog.exec();
    if (!dialog.Changed()) return;
    DataSourcesChanged();
    emit dataSourcesChanged();
}

bool CDataSourcePage::CheckChosenDataSource(const std::string& storedName,
                                            std::string& dataSource) {
    dataSource = SelectedDataSource();
    // Falls back to the stored name when nothing is selected, so a log set to Disable keeps its
    // earlier data source.
    if (dataSource.empty()) dataSource = storedName;
    // With Disable chosen, the name is returned without any check.
    if (!IsOdbcChosen()) return true;
    if (dataSource.empty()) {
        Message("Please choose a data source.", QMessageBox::Critical);
        m_pCombo->setFocus();
        return false;
    }

    std::vector<std::string> messages;
    bool cancelled = false;
    const int result = Verify(dataSource, messages, cancelled);
    // Every message is shown, even when the check passed.
    for (const std::string& text : messages) Message(ToQString(text), QMessageBox::Critical);
    if (result == 0 && !cancelled) return true;
    m_pCombo->setFocus();
    return false;
}

int CDataSourcePage::Verify(const std::string& dataSource, std::vector<std::string>& messages,
                            bool& cancelled) {
    struct Outcome {
        int code = -1;
        std::vector<std::string> messages;
    };
    // The log tables are static, so a check given up on may still read its table.
    const LogTable& table = m_table;
    CBackgroundTask check;
    // Most data sources answer at once; a window shows only for a slow or dead server, which
    // the ODBC layer gives up on after its login timeout. Cancel does not wait for that.
    std::optional<Outcome> outcome = check.RunWithProgress<Outcome>(
        this, QString("Checking data source '%1'...").arg(ToQString(dataSource)),
        [dataSource, &table](const CancelToken& token) {
            Outcome result;
            result.code = VerifyDataSource(
                dataSource, table,
                [&result](const std::string& text) { result.messages.push_back(text); },
                [&token] { return token.IsCancelled(); });
            return result;
        });
    cancelled = !outcome;
    // On cancel the method returns -4 and leaves messages untouched.
    if (!outcome) return -4;
    messages = std::move(outcome->messages);
    return outcome->code;
}
