#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

#include "ui/framework/MyDialog.h"

class QLabel;
class QPushButton;

// A small modal window that waits for background work: it polls two busy flags every 250 ms
// and closes when both are 0, with 2 when the cancel flag is set by then, else 1. Cancel (the
// button, Escape or closing the window) sets the cancel flag, runs m_cancelWork once and waits
// on, polling every 50 ms so that it closes as soon as the work stopped. The flags belong to
// the caller and are written by its threads; this dialog only reads the busy flags. Until the
// caller sets them, the busy flags point at zeros and the cancel flag at a 1.
class CProgressDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kCancelButton = 2,  // the id of a dialog's Cancel
        kMessageLabel = 1349,
    };

    explicit CProgressDlg(QWidget* parent = nullptr);

    // Runs the dialog; 1 (done) or 2 (cancelled).
    int exec() override;
    void reject() override;

    std::atomic<int>* m_pBusy1;
    std::atomic<int>* m_pBusy2;
    std::atomic<int>* m_pCancel;
    QString m_strMessage = QStringLiteral("No Message...");
    // Breaks off the work on the first Cancel (closes its connection); true leaves the work to
    // end in the background and closes the window at once with 2. Empty: nothing to break off.
    std::function<bool()> m_cancelWork;

    static constexpr int kPollMs = 250;
    static constexpr int kCancelPollMs = 50;
    // "Progress [%H:%M:%S]" for the seconds elapsed.
    static QString Caption(qint64 elapsedSeconds);

    QLabel* MessageLabel() const { return m_message; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void Tick();

    std::atomic<int> m_nNotBusy1{0};
    std::atomic<int> m_nNotBusy2{0};
    std::atomic<int> m_nCancelled{1};
    QLabel* m_message;
    QPushButton* m_cancel;
    QTimer m_timer;
    QElapsedTimer m_started;
    bool m_bCancelling = false;
};
