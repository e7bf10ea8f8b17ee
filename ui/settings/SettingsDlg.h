#pragma once

#include <vector>

#include "ui/settings/SettingsPage.h"

class CSettingsBanner;
class QTreeWidget;
class QTreeWidgetItem;

// The Settings dialog: a tree of page names on the left; on the right a banner with the
// shown page's path name ("Notification - Audio") and description above the page. OK asks
// the pages in tree order and closes only when all accepted; the first refusal shows its page
// and keeps the dialog open with what was typed. The caller saves and applies after OK.
// User-interface thread only.
class CSettingsDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int { kPageTree = 1373 };

    explicit CSettingsDlg(QWidget* parent = nullptr);
    ~CSettingsDlg() override;

    // Adds a page below the page of index parent (-1: at the top) and returns its index. The
    // dialog takes the page; the first page added is shown.
    int AddPage(int parent, CSettingsPage* page, const QString& name, const QString& description);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CSettingsPage* Page(int index) const;
    // The page's name prefixed by its ancestors' names, joined with " - ".
    QString PathName(int index) const;
    int ShownPage() const { return m_nShown; }
    // Selects the page's tree item, which shows it.
    void SelectPage(int index);

    QTreeWidget* Tree() const { return m_pTree; }
    CSettingsBanner* Banner() const { return m_pBanner; }
    // Where every page's messages go (tests answer them); message boxes when unset.
    void SetMessageSink(MessageSink sink);

    void accept() override;
    void reject() override;

private:
    struct PageRecord {
        QTreeWidgetItem* item;
        int parent;
        CSettingsPage* page;
        QString name;
        QString pathName;
        QString description;
    };

    void ShowPage(int index);
    void OnDataSourcesChanged();

    std::vector<PageRecord> m_pages;
    int m_nShown = -1;
    MessageSink m_sink;
    QTreeWidget* m_pTree = nullptr;
    CSettingsBanner* m_pBanner = nullptr;
    QWidget* m_pPageArea = nullptr;
};
