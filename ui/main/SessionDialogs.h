#pragma once

#include <QString>
#include <QWidget>

#include "session/Session.h"

// The session's questions as the desktop program asks them: the open and save dialogs, the
// save question and error boxes, all owned by the main window. The session is read for its
// path only: the dialogs start in its folder and the question names its file.
class SessionDialogs : public ISessionUi {
public:
    explicit SessionDialogs(QWidget* owner, const CSession* session = nullptr)
        : m_pOwner(owner), m_pSession(session) {}

    std::optional<std::string> AskOpenPath() override;
    std::optional<std::string> AskSavePath() override;
    Answer AskSaveChanges() override;
    void ShowError(const std::string& text) override;

    // The folder of the current session file, else DefaultSessionFolder() (created when
    // missing).
    QString StartFolder() const;
    // The save question, naming the session file when there is one.
    QString SaveQuestion() const;

private:
    QString SessionPath() const;

    QWidget* m_pOwner;
    const CSession* m_pSession;
};

// An error box with the program's name as caption.
void ShowErrorBox(QWidget* owner, const QString& text);
