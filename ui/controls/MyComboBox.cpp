/*
 * Moves combo-box entries between the settings store and the list. LoadHistory reads numbered
 * values until the first missing or empty one. SaveHistory first adds the edit text, then writes
 * every entry and an empty terminator. AddItem places each entry, using a binary search when the
 * box is sorted. An event filter on the drop-down view turns the Delete key into removal of the
 * highlighted entry.
 */
#include "ui/controls/MyComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include "config/Registry.h"

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {
    setInsertPolicy(QComboBox::NoInsert);
    // The filter receives the key presses of the drop-down list itself, not of the edit field.
    view()->installEventFilter(this);
}

void CMyComboBox::LoadHistory(const char* prefix, const std::string& key) {
    CRegistry reg;
    // If the key cannot be opened, the current entries stay untouched, because clear() only runs
    // after this check.
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return;
    clear();
    for (int i = 0; i < m_nMaxHistory; ++i) {
        std::string text;
        const std::string name = std::string(prefix) + std::to_string(i);
        // A gap ends the history: with Host0 and Host2 stored but no Host1, only Host0 is loaded.
        if (reg.ReadString(name.c_str(), text, std::string()) != ERROR_SUCCESS || text.empty()) {
            break;
        }
        AddItem(QString::fromStdString(text), 0);
    }
}

void CMyComboBox::SaveHistory(const char* prefix, const std::string& key) {
    const QString edit = currentText();
    // The match is exact and case-sensitive, so "abc" is still added when "ABC" is already listed.
    if (!edit.isEmpty() && findText(edit, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        AddItem(edit, 0);
        // Adding to an editable combo box must not change what the user sees.
        if (isEditable()) setEditText(edit);
    }
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return;
    for (int i = 0; i < count(); ++i) {
        const std::string name = std::string(prefix) + std::to_string(i);
        reg.WriteString(name.c_str(), itemText(i).toStdString());
    }
    // The empty value after the last entry stops LoadHistory, so leftover values from an older,
    // longer history are never read back.
    const std::string end = std::string(prefix) + std::to_string(count());
    reg.WriteString(end.c_str(), std::string());
}

int CMyComboBox::AddItem(const QString& text, int data) {
    const int index = m_bSorted ? InsertPlace(text) : count();
    insertItem(index, text, data);
    return index;
}

int CMyComboBox::SelectByData(int data) {
    const int index = findData(data);
    if (index >= 0) setCurrentIndex(index);
    return index;
}

// Returns the place after every entry that compares less or equal without regard to case, so equal
// texts keep their adding order. For entries a, b, d and the text C, this gives 2.
int CMyComboBox::InsertPlace(const QString& text) const {
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(itemText(middle), text, Qt::CaseInsensitive) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool CMyComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QModelIndex highlighted = view()->currentIndex();
        if (highlighted.isValid()) removeItem(highlighted.row());
    }
    // The result comes from the base filter, so the key press is not consumed here.
    return QComboBox::eventFilter(watched, event);
}
