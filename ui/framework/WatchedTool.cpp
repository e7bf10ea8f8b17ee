#include "ui/framework/WatchedTool.h"

#include <QMessageBox>
#include <QTimer>

#include "config/ProductInfo.h"
#include "ui/notify/QuietShow.h"

namespace {

// How often a watched program is looked at.
constexpr int kPollMs = 100;

}  // namespace

void WhenToolWatchDone(QObject* context, std::shared_ptr<ToolWatch> watch,
                       std::function<void(const ToolOutcome&)> done) {
    auto* timer = new QTimer(context);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, context,
                     [timer, watch = std::move(watch), done = std::move(done)] {
                         if (!watch->Done()) return;
                         timer->stop();
                         timer->deleteLater();
                         done(watch->Outcome());
                     });
    timer->start();
}

void ShowToolFailure(QWidget* owner, const QString& text, bool late) {
    auto* box = new QMessageBox(QMessageBox::Warning, kProductName, text, QMessageBox::Ok, owner);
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
