#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>
#include <map>

#include "rules/NotificationEvent.h"

class QLabel;

// The "Resource Triggered" dialog (166): what fired, on which host, when, with which values.
// Enter and Escape do nothing; it closes only with its OK button or the window's close box.
// One window per firing: the windows shown by ShowFor come up without taking the keyboard
// focus (a notice must not swallow what the user is typing elsewhere) and stack, each a
// little below and right of the one before, so that every one of them stays visible.
// User-interface thread only.
class CResourceTriggeredDlg : public QDialog {
    Q_OBJECT
public:
    // Text controls, as numbered in the dialog.
    enum Control : int {
        kHostName = 1226,
        kConnected = 1227,
        kTriggered = 1229,
        kResourceName = 1239,
        kResourceType = 1241,
        kValues = 1236,
        kRule = 1234,
    };

    explicit CResourceTriggeredDlg(const NotificationEvent& event, QWidget* parent = nullptr);

    // Shows a dialog for the event and returns at once, so the user-interface thread keeps
    // working. The dialog neither takes the focus nor hides an open notice: it goes to the
    // first free place of the stack. It deletes itself when closed; its finished() and
    // destroyed() signals tell the caller when that happened.
    static CResourceTriggeredDlg* ShowFor(const NotificationEvent& event, QWidget* parent);

    // The notices shown by ShowFor that are still open, oldest first.
    static QList<CResourceTriggeredDlg*> OpenNotices();
    // Closes every open notice as its OK button would; returns how many were open.
    static int CloseAll();

    // How far each notice of the stack lies below and right of the one before: enough to
    // show the title bar of every notice underneath (as drawn on the open ones, where the
    // window manager has drawn one).
    static QPoint StackStep();

    // The text shown by a control; empty for an unknown number.
    QString Text(int controlId) const;

    ~CResourceTriggeredDlg() override;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts the notice at the first place of the stack that no open notice holds.
    void PlaceInStack(QWidget* parent);
    void LeaveStack();

    std::map<int, QLabel*> m_texts;
    int m_nStackSlot = -1;  // place in the stack; -1 when not shown by ShowFor
};
