/*
 * Puts the session's questions to the user through Qt's file dialogs and message boxes, each
 * parented to the owner widget. The dialogs read only the session's path, through SessionPath: it
 * picks the starting folder, preselects the file name and names the file in the save question.
 * Without a session the path is empty and the generic forms are used. Each question returns an
 * empty optional or Answer::Cancel when the user backs out.
 */
#include "ui/main/SessionDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "config/ProductInfo.h"
#include "session/SessionFile.h"
#include "ui/framework/FileQuestions.h"

void ShowErrorBox(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, kProductName, text);
}

// Empty when the dialogs were made without a session.
QString SessionDialogs::SessionPath() const {
    return m_pSession ? QString::fromStdString(m_pSession->GetPath()) : QString();
}

QString SessionDialogs::StartFolder() const {
    // Falls back in three steps: the session file's folder while it still exists, then the default
    // sessions folder once mkpath has made or found it, then the home folder.
    const QString path = SessionPath();
    if (!path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        if (QFileInfo(folder).isDir()) return folder;
    }
    const QString sessions = QString::fromStdString(DefaultSessionFolder());
    // A fresh user has none yet; the dialogs open there rather than wherever the process runs.
    if (QDir().mkpath(sessions)) return sessions;
    return QDir::homePath();
}

QString SessionDialogs::SaveQuestion() const {
    const QString path = SessionPath();
    if (path.isEmpty()) return "Do you want to save the current session?";
    return QString("Do you want to save the current session '%1'?").arg(QFileInfo(path).fileName());
}

std::optional<std::string> SessionDialogs::AskOpenPath() {
    QFileDialog dialog(m_pOwner, "Open Session", StartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Orvane Files (*.orv)", "All Files (*)"});
    dialog.setDefaultSuffix("orv");
    // ExistingFile mode accepts only a file that exists; a cancel gives an empty optional.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> SessionDialogs::AskSavePath() {
    QFileDialog dialog(m_pOwner, "Save Session", StartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("Orvane Files (*.orv)");
    dialog.setDefaultSuffix("orv");
    const QString path = SessionPath();
    // Only the file name is preselected; StartFolder already opens the dialog in that file's
    // folder.
    if (!path.isEmpty()) dialog.selectFile(QFileInfo(path).fileName());
    // The replace question is ours, so its wording is the program's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString chosen = dialog.selectedFiles().front();
    // A refusal here ends like a cancel: no path.
    if (!MayWriteChosenFile(m_pOwner, chosen)) return {};
    return chosen.toStdString();
}

ISessionUi::Answer SessionDialogs::AskSaveChanges() {
    switch (QMessageBox::question(m_pOwner, kProductName, SaveQuestion(),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Any other result, the box closed included, is treated as Cancel.
        default:
            return Answer::Cancel;
    }
}

void SessionDialogs::ShowError(const std::string& text) {
    ShowErrorBox(m_pOwner, QString::fromStdString(text));
}
