#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/HostCommands.h"
#include "ui/settings/SettingsPage.h"

class CElidedLabel;
class QLineEdit;
class QPushButton;

// The "Host Commands" page: the programs that the host list's context menu starts for the
// selected host (all but the custom command, which the Advanced page sets), the tags they may
// use, a test run of a command line as it stands for a host the user types, and the
// defaults. The page shows copies of the templates and writes them into the programs object
// only when it accepts; the caller saves that object after OK. A test runs while the page goes
// on working: a program that cannot start is reported at once, one that fails within its
// watch time when that is noticed, even after the page is gone. User-interface thread only.
class CHostCommandsPage : public CSettingsPage {
    Q_OBJECT

public:
    // Control ids: the template fields are kTemplateEdit + row, in menu order.
    enum ControlId : int {
        kTemplateEdit = 1490,
        kTestButton = 1495,
        kResetButton = 1496,
    };

    // Asks for the host to test a command with (command: its name on the page; last: the host
    // asked for last); nullopt when the user cancelled.
    using HostQuestion =
        std::function<std::optional<QString>(const QString& command, const QString& last)>;

    // programs must outlive the page.
    explicit CHostCommandsPage(HostCommandPrograms& programs, QWidget* parent = nullptr);

    // The commands on the page, in menu order.
    std::vector<HostCommandKind> Commands() const;
    // Null for a command that is not on the page.
    QLineEdit* TemplateEdit(HostCommandKind kind) const;
    QPushButton* TestButton(HostCommandKind kind) const;
    // What the last test did, in one line.
    QString TestStatus() const;
    // The tests whose programs are still watched.
    int Testing() const { return m_nTesting; }

    // Replaces the input box that asks for the host of a test.
    void SetHostQuestion(HostQuestion question) { m_question = std::move(question); }
    // How long a tested program is watched for a failure.
    void SetWatchTime(std::chrono::milliseconds time) { m_watchTime = time; }

    // Asks for a host and runs the command's template as the field holds it (its Test...).
    void TestCommand(HostCommandKind kind);
    // Puts every field back to its command's default program (Reset to defaults).
    void ResetToDefaults();

signals:
    // A test is over: its program started and did not fail while watched (failed false), or
    // it could not start or failed afterwards (text is then the failure message).
    void testReported(const QString& text, bool failed);

protected:
    bool OnAccept() override;

private:
    struct Row {
        HostCommandKind kind;
        QString name;  // the menu text without its mnemonic marker and ellipsis
        QLineEdit* edit = nullptr;
        QPushButton* test = nullptr;
    };

    void BuildControls();
    const Row* RowFor(HostCommandKind kind) const;
    std::optional<QString> AskHost(const QString& command);
    void SetStatus(const QString& text);
    void Report(const QString& status, const QString& text, bool failed);
    void TestEnded(const QString& line, const QString& failure, const ToolOutcome& outcome);

    HostCommandPrograms& m_programs;
    std::vector<Row> m_rows;
    CElidedLabel* m_pStatus = nullptr;
    HostQuestion m_question;
    QString m_strLastHost;
    std::chrono::milliseconds m_watchTime = kToolWatchTime;
    int m_nTesting = 0;
};
