#pragma once

#include <QComboBox>
#include <string>

// A combo box that keeps a history of its entries in the settings store, under value names
// made of a prefix and the entry's index ("Host0", "Host1", ...; an empty value ends the
// list). Delete in the open drop-down list removes the highlighted entry; the store changes at
// the next SaveHistory. Entries are not added by pressing Enter; SaveHistory adds the edit
// text. User-interface thread only.
class CMyComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CMyComboBox(QWidget* parent = nullptr);

    static constexpr int m_nMaxHistory = 500;

    // The key is a path under HKEY_CURRENT_USER. Loading empties the list first and reads at
    // most m_nMaxHistory entries.
    void LoadHistory(const char* prefix, const std::string& key);
    // Adds the edit text when it is not empty and no entry equals it, then writes every entry
    // and an empty value after the last.
    void SaveHistory(const char* prefix, const std::string& key);

    // Adds the text with its data (in alphabetical place when sorted); returns its index.
    int AddItem(const QString& text, int data);
    // Selects the first entry with that data and returns its index; -1 when none.
    int SelectByData(int data);

    // Keeps the entries in alphabetical order (without regard to case) as they are added.
    void SetSorted(bool on) { m_bSorted = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int InsertPlace(const QString& text) const;

    bool m_bSorted = false;
};
