#include "ui/main/SessionDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "config/ProductInfo.h"
#include "ui/framework/FileQuestions.h"

void ShowErrorBox(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, kProductName, text);
}

std::optional<std::string> SessionDialogs::AskOpenPath() {
    QFileDialog dialog(m_pOwner, "Open Session");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Orvane Files (*.orv)", "All Files (*)"});
    dialog.setDefaultSuffix("orv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> SessionDialogs::AskSavePath() {
    QFileDialog dialog(m_pOwner, "Save Session");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("Orvane Files (*.orv)");
    dialog.setDefaultSuffix("orv");
    // The replace question is ours, so its wording is the program's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().front();
    if (!MayWriteChosenFile(m_pOwner, path)) return {};
    return path.toStdString();
}

ISessionUi::Answer SessionDialogs::AskSaveChanges() {
    switch (QMessageBox::question(m_pOwner, kProductName,
                                  "Do you want to save the current session?",
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void SessionDialogs::ShowError(const std::string& text) {
    ShowErrorBox(m_pOwner, QString::fromStdString(text));
}
