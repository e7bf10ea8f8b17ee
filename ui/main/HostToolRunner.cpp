#include "ui/main/HostToolRunner.h"

#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "config/ProductInfo.h"
#include "ui/notify/QuietShow.h"

namespace {

// How often a watched program is looked at.
constexpr int kPollMs = 100;

}  // namespace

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
    auto* timer = new QTimer(this);
    timer->setInterval(kPollMs);
    connect(timer, &QTimer::timeout, this, [this, timer, result] {
        if (!result->watch->Done()) return;
        timer->stop();
        timer->deleteLater();
        --m_nWatching;
        const std::string text = HostCommandFailure(*result, result->watch->Outcome());
        if (!text.empty()) ShowFailure(QString::fromStdString(text), true);
    });
    timer->start();
}

void CHostToolRunner::ShowFailure(const QString& text, bool late) {
    emit failed(text);
    auto* box = new QMessageBox(QMessageBox::Warning, kProductName, text, QMessageBox::Ok, m_owner);
    // Program output and host names are never markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!late) {
        // Right after the user's choice: the answer to it.
        box->exec();
        return;
    }
    // Seconds later the user may be typing elsewhere: the box comes up without the focus.
    box->setModal(false);
    ShowWithoutActivating(box);
}
