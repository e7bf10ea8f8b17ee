/*
 * Collects a feedback form in fixed-position controls and sends it on a worker thread, keeping the
 * window open until the send ends. OnSubmit refuses an empty comment, disables the form, builds
 * the request body on the dialog's thread and starts the worker. The worker posts the outcome back
 * to OnResult. OnResult reports the outcome and closes the dialog after a successful send;
 * otherwise it re-enables the form for another try, and it emits sendEnded on every call. Cancel
 * stays usable during a send, and closing or destroying the dialog stops the worker.
 */
#include "ui/dialogs/FeedbackDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "config/ProductInfo.h"

CFeedbackDlg::CFeedbackDlg(WebConfig config, QWidget* parent)
    : CMyDialog(parent), m_config(std::move(config)) {
    setWindowTitle("Feedback");
    resize(kDesignWidth, kDesignHeight);
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    auto* group = place(new QGroupBox("Form", this), kGroup, 8, 8, 404, 376);
    const char* labels[] = {"This comment is about:", "How bad is the problem?",
                            "This software is being used:", "Your email address:", "Comment:"};
    for (int i = 0; i < 5; ++i) {
        // Labels get consecutive ids from kFirstLabel and sit 32 pixels apart: the first at y 32
        // and the fifth, "Comment:", at y 160, above the comment box at y 184.
        place(new QLabel(labels[i], this), kFirstLabel + i, 20, 32 + 32 * i, 176, 22);
    }
    // Each combo sits two pixels above its label's row and starts on its first item.
    auto combo = [&](int id, int y, const QStringList& items) {
        auto* box = static_cast<QComboBox*>(place(new QComboBox(this), id, 200, y, 200, 25));
        box->addItems(items);
        box->setCurrentIndex(0);
        return box;
    };
    m_pAbout = combo(
        kAbout, 30,
        {"The program in general", "An interface design issue", "A feature suggestion", "A bug"});
    m_pProblem = combo(kProblem, 62, {"Not a problem", "Noticeable", "Annoying", "Intolerable"});
    m_pUsed = combo(kUsed, 94, {"At home", "At work", "Both at home and work"});
    m_pEmail = static_cast<QLineEdit*>(place(new QLineEdit(this), kEmail, 200, 126, 200, 25));
    m_pComment =
        static_cast<QPlainTextEdit*>(place(new QPlainTextEdit(this), kComment, 20, 184, 380, 188));
    auto* submit = static_cast<QPushButton*>(
        place(new QPushButton("Submit", this), kSubmit, 226, 396, 90, 27));
    auto* cancel = static_cast<QPushButton*>(
        place(new QPushButton("Cancel", this), kCancel, 322, 396, 90, 27));
    // Lowering the group box to the bottom of the stacking order keeps its frame behind the
    // controls it surrounds.
    group->lower();
    // Enter in the comment makes a new line; the buttons are pressed, not defaulted.
    submit->setAutoDefault(false);
    cancel->setAutoDefault(false);

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    connect(submit, &QPushButton::clicked, this, &CFeedbackDlg::OnSubmit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CFeedbackDlg::~CFeedbackDlg() {
    // Stopping here covers a dialog destroyed without passing through done.
    m_worker.Stop();
}

void CFeedbackDlg::done(int result) {
    // A send still running is stopped before the dialog closes.
    m_worker.Stop();
    CMyDialog::done(result);
}

FeedbackForm CFeedbackDlg::Form() const {
    FeedbackForm form;
    // The combos are sent as their displayed text, not their index.
    form.about = m_pAbout->currentText().toStdString();
    form.problem = m_pProblem->currentText().toStdString();
    form.used = m_pUsed->currentText().toStdString();
    // Email and comment are trimmed, so a comment of only spaces counts as empty.
    form.email = m_pEmail->text().trimmed().toStdString();
    form.comment = m_pComment->toPlainText().trimmed().toStdString();
    return form;
}

void CFeedbackDlg::EnableForm(bool on) {
    // Cancel is left out, so the user can still close the dialog while a send runs.
    for (int id : {int(kGroup), int(kSubmit), int(kAbout), int(kProblem), int(kUsed), int(kEmail),
                   int(kComment)}) {
        Control(id)->setEnabled(on);
    }
    // The labels are reached through the consecutive ids the constructor gave them.
    for (int id = kFirstLabel; id <= kLastLabel; ++id) Control(id)->setEnabled(on);
}

void CFeedbackDlg::OnSubmit() {
    const FeedbackForm form = Form();
    if (form.comment.empty()) {
        ShowMessage(m_sink, this, kProductName, "The 'Comment' field cannot be empty!",
                    QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    }
    // Disabling Submit first keeps a second send from starting while this one runs.
    EnableForm(false);
    const std::string body = FeedbackBody(form, CurrentSystemIdentity());
    // The worker gets its own copies of the configuration and the body.
    const WebConfig config = m_config;
    m_worker.Start([this, config, body](const std::atomic<bool>& cancel) {
        const FeedbackResult result = SendFeedback(config, body, &cancel);
        // A cancelled send reports nothing back.
        if (cancel) return;
        // The outcome travels as an int and is turned back into the enum in OnResult.
        const int outcome = static_cast<int>(result.outcome);
        const QString text = QString::fromStdString(result.text);
        // Delivered only while the window lives: stopping the worker waits for this call.
        QMetaObject::invokeMethod(
            this, [this, outcome, text] { OnResult(outcome, text); }, Qt::QueuedConnection);
    });
}

void CFeedbackDlg::OnResult(int outcome, const QString& text) {
    switch (static_cast<FeedbackOutcome>(outcome)) {
        case FeedbackOutcome::Sent:
            ShowMessage(m_sink, this, kProductName, "Your feedback was sent successfully!",
                        QMessageBox::Information, QMessageBox::Ok);
            emit sendEnded(outcome);
            // Only a successful send closes the dialog, and returning here skips the re-enabling
            // below.
            accept();
            return;
        case FeedbackOutcome::TransferError:
            ShowMessage(m_sink, this, kProductName, "Failed to send the feedback:\n" + text,
                        QMessageBox::Critical, QMessageBox::Ok);
            break;
        case FeedbackOutcome::NoSuccess:
            ShowMessage(m_sink, this, kProductName,
                        "Failed to get return code for operation.\n(" + text + ")",
                        QMessageBox::Critical, QMessageBox::Ok);
            break;
    }
    // Reached after either failure: the form comes back so the user can edit it and submit again.
    EnableForm(true);
    emit sendEnded(outcome);
}
