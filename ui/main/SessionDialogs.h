#pragma once

#include <QWidget>

#include "session/Session.h"

// The session's questions as the desktop program asks them: the open and save dialogs, the
// save question and error boxes, all owned by the main window.
class SessionDialogs : public ISessionUi {
public:
    explicit SessionDialogs(QWidget* owner) : m_pOwner(owner) {}

    std::optional<std::string> AskOpenPath() override;
    std::optional<std::string> AskSavePath() override;
    Answer AskSaveChanges() override;
    void ShowError(const std::string& text) override;

private:
    QWidget* m_pOwner;
};

// An error box with the program's name as caption.
void ShowErrorBox(QWidget* owner, const QString& text);
