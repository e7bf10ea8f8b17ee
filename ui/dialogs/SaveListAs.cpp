/*
 * Asks for a .txt path in a save dialog, then checks the chosen file and writes the list's shown
 * rows tab-separated; SaveListAs() runs both and stops on cancel.
 */
#include "ui/dialogs/SaveListAs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "config/ProductInfo.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/FileQuestions.h"

QString AskListSavePath(QWidget* owner) {
    QFileDialog dialog(owner, "Save Displayed List Entries");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("Text Files (*.txt)");
    dialog.setDefaultSuffix("txt");
    // The replace question is ours, so its wording is the program's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancel or no selected file yields an empty path, which SaveListAs() treats as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool SaveListToFile(QWidget* owner, const CMyListCtrl& list, const QString& path) {
    if (!MayWriteChosenFile(owner, path)) return false;
    // Any non-zero result from the export counts as failure.
    if (list.ExportTabSeparated(path) != 0) {
        QMessageBox::critical(owner, kProductName, "Failed to save file.");
        return false;
    }
    return true;
}

bool SaveListAs(QWidget* owner, const CMyListCtrl& list) {
    const QString path = AskListSavePath(owner);
    return !path.isEmpty() && SaveListToFile(owner, list, path);
}
