#pragma once

#include "online/Feedback.h"
#include "online/WebService.h"
#include "online/WebWorker.h"
#include "ui/framework/MessageSink.h"
#include "ui/framework/MyDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The Feedback form (150): three choices, an e-mail address and a comment, posted to the
// feedback page. While it is being sent the form is disabled; a failure says why and leaves
// the form for another try; success says so and closes the window. The sender is a worker
// that closing stops and waits for. Run it modally with exec(). User-interface thread only.
class CFeedbackDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kAbout = 1134,
        kProblem = 1136,
        kUsed = 1138,
        kEmail = 1129,
        kComment = 1132,
        kGroup = 1353,
        kFirstLabel = 1354,
        kLastLabel = 1358,
        kSubmit = 1140,
        kCancel = 2,
    };

    explicit CFeedbackDlg(WebConfig config, QWidget* parent = nullptr);
    ~CFeedbackDlg() override;

    static constexpr int kDesignWidth = 420;
    static constexpr int kDesignHeight = 432;

    // Where messages go instead of message boxes (tests).
    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    // The form as it stands, texts trimmed.
    FeedbackForm Form() const;
    void OnSubmit();
    void done(int result) override;

signals:
    // A sending has ended (FeedbackOutcome as int); the form is enabled again unless it was sent.
    void sendEnded(int outcome);

private:
    void EnableForm(bool on);
    void OnResult(int outcome, const QString& text);

    WebConfig m_config;
    CWebWorker m_worker;
    MessageSink m_sink;
    QComboBox* m_pAbout = nullptr;
    QComboBox* m_pProblem = nullptr;
    QComboBox* m_pUsed = nullptr;
    QLineEdit* m_pEmail = nullptr;
    QPlainTextEdit* m_pComment = nullptr;
};
