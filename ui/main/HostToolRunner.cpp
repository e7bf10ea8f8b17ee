/*
 * Runs a host command and reports a failure at once when it cannot start, or later when the
 * watched program's outcome counts as a failure. Each failure goes both to the failed signal and
 * to a message box over the owner.
 */
#include "ui/main/HostToolRunner.h"

#include <memory>

#include "ui/framework/WatchedTool.h"

CHostToolRunner::CHostToolRunner(QWidget* owner, QObject* parent)
    : QObject(parent), m_owner(owner) {}

void CHostToolRunner::Run(HostCommandKind kind, const std::string& templ,
                          const HostCommandTags& tags, std::chrono::milliseconds watchTime) {
    auto result = std::make_shared<HostCommandResult>(RunHostCommand(kind, templ, tags, watchTime));
    if (result->error != 0) {
        ShowFailure(QString::fromStdString(HostCommandFailure(*result)), false);
        return;
    }
    if (!result->watch) return;
    ++m_nWatching;
    // The shared result stays alive inside the callback until the watch ends; m_nWatching counts
    // the watches still pending.
    WhenToolWatchDone(this, result->watch, [this, result](const ToolOutcome& outcome) {
        --m_nWatching;
        const std::string text = HostCommandFailure(*result, outcome);
        if (!text.empty()) ShowFailure(QString::fromStdString(text), true);
    });
}

void CHostToolRunner::ShowFailure(const QString& text, bool late) {
    emit failed(text);
    ShowToolFailure(m_owner, text, late);
}
