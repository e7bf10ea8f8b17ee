#pragma once

#include <QString>

class CMyListCtrl;
class QWidget;

// The Save As of the log windows: the shown rows of a list go to a tab-separated text file.
// Every failure and question is a message box with the program's name as caption; nothing is
// logged. User-interface thread only.

// The "Save Displayed List Entries" dialog; "txt" is added to a name without a suffix. Empty
// when cancelled.
QString AskListSavePath(QWidget* owner);

// Refuses a read-only file and asks before replacing an existing one, then writes the list
// (CMyListCtrl::ExportTabSeparated) and reports a failure. True when the file was written.
bool SaveListToFile(QWidget* owner, const CMyListCtrl& list, const QString& path);

// Both of the above.
bool SaveListAs(QWidget* owner, const CMyListCtrl& list);
