#pragma once

#include <QDialog>
#include <QString>
#include <map>

#include "rules/NotificationEvent.h"

class QLabel;

// The "Resource Triggered" dialog (166): what fired, on which host, when, with which values.
// Enter and Escape do nothing; it closes only with its OK button or the window's close box.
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
    // working. The dialog deletes itself when closed; its finished() and destroyed() signals
    // tell the caller when that happened.
    static CResourceTriggeredDlg* ShowFor(const NotificationEvent& event, QWidget* parent);

    // The text shown by a control; empty for an unknown number.
    QString Text(int controlId) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::map<int, QLabel*> m_texts;
};
