/*
 * Builds one row per host command that has a value name (a name label, an editable copy of its
 * template and a Test... button), then a legend of the tags, and a status line with a reset
 * button. Test... asks for a host and runs the field's current text through RunHostCommand. The
 * outcome is reported at once, or for a watched program from a callback that first checks whether
 * the page still exists. OnAccept expands every field before writing any of them into m_programs,
 * so one bad line leaves all templates unchanged.
 */
#include "ui/settings/HostCommandsPage.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <iterator>
#include <memory>

#include "ui/controls/ElidedText.h"
#include "ui/framework/TextConversion.h"
#include "ui/framework/WatchedTool.h"

namespace {

// What each tag of kHostTags stands for, in its order.
constexpr const char* kTagMeanings[] = {
    "the host name, as in the host list",
    "the host's IP address",
    "the host's login user (empty without a login)",
    "user@address, or the address without a login",
};
// A count mismatch stops the build, which keeps kTagMeanings[i] in range in the legend loop of
// BuildControls.
static_assert(std::size(kTagMeanings) == std::size(kHostTags), "one meaning per tag");

// Layout of the 440x330 page.
constexpr int kRowTop = 4;
constexpr int kRowStep = 30;
constexpr int kRowHeight = 24;
constexpr int kMargin = 12;
constexpr int kNameWidth = 156;
// For a 440-wide page: kEditLeft = 12 + 156 + 4 = 172, kTestLeft = 440 - 12 - 66 = 362, and
// kEditWidth = 362 - 6 - 172 = 184, leaving a 6-pixel gap before the button.
constexpr int kEditLeft = kMargin + kNameWidth + 4;
constexpr int kTestWidth = 66;
constexpr int kTestLeft = CSettingsPage::kWidth - kMargin - kTestWidth;
constexpr int kEditWidth = kTestLeft - 6 - kEditLeft;
constexpr int kTagsTop = 160;
constexpr int kTagLine = 20;
constexpr int kTagWidth = 120;

}  // namespace

CHostCommandsPage::CHostCommandsPage(HostCommandPrograms& programs, QWidget* parent)
    : CSettingsPage(parent), m_programs(programs) {
    BuildControls();
}

void CHostCommandsPage::BuildControls() {
    int y = kRowTop;
    for (const HostCommandInfo& info : HostCommandTable()) {
        // The custom command's line is on the Advanced page.
        if (!info.valueName) continue;
        Row row;
        row.kind = info.kind;
        row.name = ToQString(HostCommandName(info));
        auto* name = Place(new CElidedLabel(this), 0, kMargin, y, kNameWidth, kRowHeight);
        name->SetText(row.name);
        // The id counts placed rows only: m_rows.size() is read before push_back, so the first
        // placed row gets kTemplateEdit and skipped table entries leave no gap. Every Test button
        // shares kTestButton.
        row.edit = Place(new QLineEdit(this), kTemplateEdit + static_cast<int>(m_rows.size()),
                         kEditLeft, y, kEditWidth, kRowHeight);
        row.edit->setText(ToQString(m_programs.Template(info.kind)));
        row.edit->setToolTip(QString::fromUtf8(info.description));
        // Shows the start of a long command line rather than its end.
        row.edit->setCursorPosition(0);
        row.test = Place(new QPushButton("Test...", this), kTestButton, kTestLeft, y - 1,
                         kTestWidth, kRowHeight + 2);
        // Captures the kind, not the row: m_rows grows by push_back in this loop, so a pointer
        // into it could dangle. TestCommand looks the row up again at each click.
        connect(row.test, &QPushButton::clicked, this,
                [this, kind = info.kind] { TestCommand(kind); });
        m_rows.push_back(row);
        y += kRowStep;
    }

    // With four tags this is 24 + 4 * 20 + 6 = 110, so the box spans 160 to 270 and the note below
    // starts at 276.
    const int tagsHeight = 24 + kTagLine * static_cast<int>(std::size(kHostTags)) + 6;
    Place(new QGroupBox("Tags replaced in the command lines", this), 0, kMargin, kTagsTop,
          kWidth - 2 * kMargin, tagsHeight);
    y = kTagsTop + 22;
    for (std::size_t i = 0; i < std::size(kHostTags); ++i) {
        auto* tag = Place(new CElidedLabel(this), 0, 2 * kMargin, y, kTagWidth, kTagLine);
        tag->SetText(kHostTags[i]);
        tag->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* meaning = Place(new CElidedLabel(this), 0, 2 * kMargin + kTagWidth, y,
                              kWidth - 4 * kMargin - kTagWidth, kTagLine);
        meaning->SetText(kTagMeanings[i]);
        y += kTagLine;
    }
    y = kTagsTop + tagsHeight + 6;
    Place(new CElidedLabel(this), 0, kMargin, y, kWidth - 2 * kMargin, 20)
        ->SetText("The custom command of the host list is set on the Advanced page.");

    // Ends a margin before the button.
    m_pStatus =
        Place(new CElidedLabel(this), 0, kMargin, kHeight - 28, kWidth - 3 * kMargin - 140, 24);
    auto* reset = Place(new QPushButton("Reset to defaults", this), kResetButton,
                        kWidth - kMargin - 140, kHeight - 29, 140, 26);
    connect(reset, &QPushButton::clicked, this, &CHostCommandsPage::ResetToDefaults);

    InitDialog();
}

std::vector<HostCommandKind> CHostCommandsPage::Commands() const {
    std::vector<HostCommandKind> kinds;
    for (const Row& row : m_rows) kinds.push_back(row.kind);
    return kinds;
}

// Linear search; the first row of that kind wins, and it returns null for a kind that got no row,
// such as one without a value name.
const CHostCommandsPage::Row* CHostCommandsPage::RowFor(HostCommandKind kind) const {
    for (const Row& row : m_rows) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

QLineEdit* CHostCommandsPage::TemplateEdit(HostCommandKind kind) const {
    const Row* row = RowFor(kind);
    return row ? row->edit : nullptr;
}

QPushButton* CHostCommandsPage::TestButton(HostCommandKind kind) const {
    const Row* row = RowFor(kind);
    return row ? row->test : nullptr;
}

QString CHostCommandsPage::TestStatus() const {
    return m_pStatus->text();
}

// Only the fields change; m_programs keeps its templates until OnAccept writes them.
void CHostCommandsPage::ResetToDefaults() {
    for (const Row& row : m_rows) {
        row.edit->setText(ToQString(HostCommandPrograms::DefaultTemplate(row.kind)));
        row.edit->setCursorPosition(0);
    }
}

// A question set through SetHostQuestion replaces the input box entirely. OK on an empty box
// returns an empty string, not nullopt, and TestCommand refuses it after trimming.
std::optional<QString> CHostCommandsPage::AskHost(const QString& command) {
    if (m_question) return m_question(command, m_strLastHost);
    bool ok = false;
    const QString host = QInputDialog::getText(
        this, "Test " + command, QString("Host name or IP address to run \"%1\" for:").arg(command),
        QLineEdit::Normal, m_strLastHost, &ok);
    if (!ok) return std::nullopt;
    return host;
}

void CHostCommandsPage::SetStatus(const QString& text) {
    m_pStatus->SetText(text);
}

// The label gets status and the signal gets text; for a failure the label shows the command line
// and the signal the failure message.
void CHostCommandsPage::Report(const QString& status, const QString& text, bool failed) {
    SetStatus(status);
    emit testReported(text, failed);
}

// Runs the template as the field holds it now, so a change can be tried before OK. The host is
// remembered only once it is non-empty.
void CHostCommandsPage::TestCommand(HostCommandKind kind) {
    const Row* row = RowFor(kind);
    if (!row) return;
    const std::optional<QString> answer = AskHost(row->name);
    if (!answer) return;
    const QString host = answer->trimmed();
    if (host.isEmpty()) {
        Message("The host name cannot be empty.", QMessageBox::Information);
        return;
    }
    m_strLastHost = host;

    // The host as typed stands for its address too; a typed host has no login.
    HostCommandTags tags;
    tags.host = tags.address = host.toStdString();
    // Shared so that the watch callback can still read the result after this method has returned.
    auto result = std::make_shared<HostCommandResult>(
        RunHostCommand(kind, row->edit->text().toStdString(), tags, m_watchTime));
    const QString line = ToQString(result->commandLine);
    // A non-zero error means the program did not start, so the failure is reported and shown in a
    // warning box at once.
    if (result->error != 0) {
        const QString text = ToQString(HostCommandFailure(*result));
        Report("Failed: " + line, text, true);
        Message(text, QMessageBox::Warning);
        return;
    }
    const QString started = "Started: " + line;
    // Without a watch there is nothing more to learn, so the start counts as success.
    if (!result->watch) {
        Report(started, started, false);
        return;
    }
    SetStatus(started);
    // Counts pending watches; only TestEnded lowers it, and it runs only while the page exists.
    ++m_nTesting;
    // Watched from the application, so that a failure is still shown when the dialog was
    // closed meanwhile.
    QPointer<CHostCommandsPage> page(this);
    // The QPointer turns null once the page is destroyed. A failure is then shown without a parent
    // and a success is dropped. line is captured by value for the same reason.
    WhenToolWatchDone(qApp, result->watch, [page, result, line](const ToolOutcome& outcome) {
        const QString failure = ToQString(HostCommandFailure(*result, outcome));
        if (!page) {
            if (!failure.isEmpty()) ShowToolFailure(nullptr, failure, true);
            return;
        }
        page->TestEnded(line, failure, outcome);
    });
}

void CHostCommandsPage::TestEnded(const QString& line, const QString& failure,
                                  const ToolOutcome& outcome) {
    --m_nTesting;
    if (!failure.isEmpty()) {
        Report("Failed: " + line, failure, true);
        // The user may be typing in another field by now.
        ShowToolFailure(this, failure, true);
        return;
    }
    // outcome.ended tells a program that exited within the watch time from one still running when
    // the watch ended.
    const QString status = outcome.ended ? "Started and ended without an error: " + line
                                         : "Started and still running: " + line;
    Report(status, status, false);
}

// Two passes: every field is checked before any is stored, so a refusal writes nothing. The first
// bad row is named in a message and takes the focus.
bool CHostCommandsPage::OnAccept() {
    // Without tags, so that a line whose program is only a tag is refused as well.
    for (const Row& row : m_rows) {
        std::string error;
        // Only the error text matters; the expanded line is discarded.
        ExpandHostCommand(row.edit->text().toStdString(), HostCommandTags{}, error);
        if (error.empty()) continue;
        Message(QString("The command line of \"%1\" cannot be used: %2.")
                    .arg(row.name, ToQString(error)));
        row.edit->setFocus();
        return false;
    }
    for (const Row& row : m_rows) m_programs.SetTemplate(row.kind, row.edit->text().toStdString());
    return true;
}
