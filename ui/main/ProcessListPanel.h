#pragma once

#include <QWidget>
#include <memory>

class CHostSamples;
class CMyListCtrl;
class QComboBox;

// The main window's processes panel: the column choice and the selected host's processes with
// the chosen value each. The rows live in the list's row source and are updated in place on
// every pass (gone processes leave, new ones join, the others get their new values), so the
// selection and the scroll position stay where the user put them. The window hands it the
// samples; it keeps no pointer to a host. User-interface thread only.
class CProcessListPanel : public QWidget {
    Q_OBJECT

public:
    // Where the panel sits in the window's client as designed; a larger font makes it larger
    // (minimumSizeHint).
    static const QRect kDesignRect;

    explicit CProcessListPanel(QWidget* parent);
    ~CProcessListPanel() override;

    CMyListCtrl* List() const { return m_pList; }
    // Shows the host's column choice without reporting it.
    void SetColumn(int column);
    // The processes of one pass.
    void ShowProcesses(const CHostSamples& samples);
    // No processes; the next pass fills the list afresh.
    void Clear();
    // What the empty list says.
    void SetHint(const QString& hint);
    void EnableControls(bool on);
    // Shows or hides the panel with every control on it.
    void SetShown(bool on);
    // The list's two columns, as wide as the window's scale makes them.
    void AddColumns(float scaleX);
    void SetGridLines(bool on);

signals:
    // The user chose another column (an index into kProcessColumns).
    void columnChosen(int column);

private:
    class Rows;

    std::unique_ptr<Rows> m_rows;
    CMyListCtrl* m_pList = nullptr;
    QComboBox* m_pColumn = nullptr;
};
