/*
 * Shows a wait window that polls shared busy counters: Tick updates the elapsed time in the title
 * and closes with 1 once both counters are 0, or with 2 when the cancel flag is set; Cancel sets
 * that flag and asks m_cancelWork to end the wait at once.
 */
#include "ui/framework/ProgressDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

CProgressDlg::CProgressDlg(QWidget* parent)
    : CMyDialog(parent),
      m_pBusy1(&m_nNotBusy1),
      m_pBusy2(&m_nNotBusy2),
      m_pCancel(&m_nCancelled),
      m_message(new QLabel(this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(Caption(0));
    resize(300, 96);
    m_message->setGeometry(12, 12, 276, 36);
    m_message->setWordWrap(true);
    SetControlId(m_message, kMessageLabel);
    m_cancel->setGeometry(112, 58, 76, 26);
    SetControlId(m_cancel, kCancelButton);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CProgressDlg::Tick);
}

QString CProgressDlg::Caption(qint64 elapsedSeconds) {
    // Example: 3725 seconds gives "Progress [01:02:05]", and 90061 seconds wraps to "Progress
    // [01:01:01]".
    const qint64 s = elapsedSeconds < 0 ? 0 : elapsedSeconds;
    // Hours of the day, as a time span's "%H" gives them.
    return QStringLiteral("Progress [%1:%2:%3]")
        .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

int CProgressDlg::exec() {
    m_message->setText(m_strMessage);
    InitDialog();
    // Centre over the parent window, or the screen without one.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area =
        over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
    m_started.start();
    m_bCancelling = false;
    // An immediate Tick closes the window at once when the work has already ended, rather than
    // after the first interval.
    QTimer::singleShot(0, this, &CProgressDlg::Tick);
    m_timer.start(kPollMs);
    const int result = QDialog::exec();
    m_timer.stop();
    return result;
}

void CProgressDlg::reject() {
    m_pCancel->store(1);
    m_message->setText(QStringLiteral("Cancelling action..."));
    // A second Cancel only rewrites the message. When m_cancelWork is missing or returns false,
    // the window stays open and polls at kCancelPollMs until the counters drop to 0, then closes
    // with 2 because the flag is set.
    if (m_bCancelling) return;
    m_bCancelling = true;
    if (m_cancelWork && m_cancelWork() && isVisible()) {
        m_timer.stop();
        done(2);
        return;
    }
    m_timer.setInterval(kCancelPollMs);
}

void CProgressDlg::Tick() {
    if (!isVisible() || !m_started.isValid()) return;
    if (m_pBusy1->load() == 0 && m_pBusy2->load() == 0) {
        m_timer.stop();
        done(m_pCancel->load() != 0 ? 2 : 1);
        return;
    }
    setWindowTitle(Caption(m_started.elapsed() / 1000));
}
