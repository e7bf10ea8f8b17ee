/*
 * Asks before a chosen file is overwritten: a missing file passes at once, a read-only one is
 * refused with a message, and an existing one needs Yes.
 */
#include "ui/framework/FileQuestions.h"

#include <QFileInfo>
#include <QMessageBox>

#include "config/ProductInfo.h"

bool MayWriteChosenFile(QWidget* owner, const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return true;
    if (!file.isWritable()) {
        QMessageBox::critical(owner, kProductName, QString("%1 is read only.").arg(path));
        return false;
    }
    return QMessageBox::question(
               owner, kProductName,
               QString("%1 already exists.\nDo you want to replace it?").arg(path)) ==
           QMessageBox::Yes;
}
