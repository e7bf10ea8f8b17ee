#pragma once

#include <QString>

class QWidget;

// Before writing a file the user chose: a read-only file is refused ("%s is read only.") and
// an existing one is replaced only when the user says so. True when the file may be written.
bool MayWriteChosenFile(QWidget* owner, const QString& path);
