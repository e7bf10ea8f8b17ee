/*
 * Lays out a page tree, a banner above the current page, and OK and Cancel, all in design pixels.
 * It then scales the content and shrinks the dialog to the screen. AddPage puts each page under a
 * tree item, and picking an item shows its page and sets the banner's path name and description.
 * OK asks every page to accept before committing any, and Cancel tells every page to cancel.
 */
#include "ui/settings/SettingsDlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "ui/framework/ScreenFit.h"
#include "ui/settings/SettingsBanner.h"

namespace {

constexpr int kMargin = 12;
constexpr int kTreeWidth = 170;
constexpr int kPageX = kMargin + kTreeWidth + 8;
// Banner, a 4-pixel gap, then the page. For a 440x330 page this gives kPageX = 190,
// kPageAreaHeight = 388, kButtonY = 410 and a design size of 642 by 449.
constexpr int kPageAreaHeight = CSettingsBanner::kHeight + 4 + CSettingsPage::kHeight;
constexpr int kButtonY = kMargin + kPageAreaHeight + 10;
constexpr int kDesignWidth = kPageX + CSettingsPage::kWidth + kMargin;
constexpr int kDesignHeight = kButtonY + 27 + kMargin;
// Below this the dialog would show too little of a page to be of use.
constexpr QSize kLeastSize(360, 240);

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : CMyDialog(parent) {
    setWindowTitle("Settings");
    resize(kDesignWidth, kDesignHeight);
    // The tree and the pages scroll on a screen smaller than the dialog; the buttons stay.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area ends 4 pixels above the buttons, which sit on the dialog itself.
    scroll->setGeometry(0, 0, kDesignWidth, kButtonY - 4);
    auto* content = new QWidget;
    content->resize(scroll->size());
    m_pTree = new QTreeWidget(content);
    m_pTree->setGeometry(kMargin, kMargin, kTreeWidth, kPageAreaHeight);
    m_pTree->header()->hide();
    m_pTree->setRootIsDecorated(true);
    SetControlId(m_pTree, kPageTree);

    m_pPageArea = new QWidget(content);
    m_pPageArea->setGeometry(kPageX, kMargin, CSettingsPage::kWidth, kPageAreaHeight);
    m_pBanner = new CSettingsBanner(m_pPageArea);
    m_pBanner->setGeometry(0, 0, CSettingsPage::kWidth, CSettingsBanner::kHeight);

    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(kDesignWidth - kMargin - 2 * 86 - 8, kButtonY, 86, 27);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setGeometry(kDesignWidth - kMargin - 86, kButtonY, 86, 27);
    connect(ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
    // The item's UserRole holds the page index that AddPage set.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowPage(item->data(0, Qt::UserRole).toInt());
    });
    InitDialog();
    // The content is designed in the same pixels as the dialog.
    content->resize(Scale().Size(content->size()));
    ScaleChildGeometry(content, Scale());
    m_pBanner->setFixedHeight(Scale().Y(CSettingsBanner::kHeight));
    scroll->setWidget(content);
    // Smaller than designed only when the screen is: the scroll area gives up what is missing.
    const QSize fitted = size().boundedTo(RoomOnScreen(this)).expandedTo(kLeastSize);
    // Clamped at zero so that nothing grows.
    const QSize missing = (size() - fitted).expandedTo(QSize(0, 0));
    scroll->resize(scroll->size() - missing);
    for (QPushButton* button : {ok, cancel})
        button->move(button->pos() - QPoint(missing.width(), missing.height()));
    // The pages are laid out for this size; a larger window would only add empty space.
    setFixedSize(size() - missing);
}

CSettingsDlg::~CSettingsDlg() = default;

int CSettingsDlg::AddPage(int parent, CSettingsPage* page, const QString& name,
                          const QString& description) {
    const int index = PageCount();
    // A parent index that is negative or not yet added makes a top-level item.
    const bool hasParent = parent >= 0 && parent < index;
    auto* item = hasParent ? new QTreeWidgetItem(m_pages[parent].item, {name})
                           : new QTreeWidgetItem(m_pTree, {name});
    item->setData(0, Qt::UserRole, index);
    item->setToolTip(0, description);
    if (hasParent) {
        m_pages[parent].item->setExpanded(true);
    } else {
        item->setExpanded(true);
    }
    // Names join with " - " along the path, such as "Parent - Child".
    const QString pathName = hasParent ? m_pages[parent].pathName + " - " + name : name;
    m_pages.push_back({item, hasParent ? parent : -1, page, name, pathName, description});

    page->setParent(m_pPageArea);
    // The page scaled its own size and controls to the font; its place follows the same scale.
    page->setGeometry(
        Scaled(QRect(0, CSettingsBanner::kHeight + 4, CSettingsPage::kWidth, CSettingsPage::kHeight)));
    page->hide();
    // A page added after SetMessageSink gets the sink here; pages added before got it in
    // SetMessageSink.
    if (m_sink) page->SetMessageSink(m_sink);
    connect(page, &CSettingsPage::dataSourcesChanged, this, &CSettingsDlg::OnDataSourcesChanged);
    // A page about to show a message is brought to the front first.
    connect(page, &CSettingsPage::messageComing, this, [this, index] { SelectPage(index); });
    if (index == 0) SelectPage(0);
    return index;
}

CSettingsPage* CSettingsDlg::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[index].page : nullptr;
}

QString CSettingsDlg::PathName(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[index].pathName : QString();
}

void CSettingsDlg::SelectPage(int index) {
    if (index < 0 || index >= PageCount()) return;
    m_pTree->setCurrentItem(m_pages[index].item);
    ShowPage(index);
}

void CSettingsDlg::ShowPage(int index) {
    // Showing the current page again does nothing. Page gives null for an index with no page, so
    // nothing is hidden when m_nShown holds none.
    if (index == m_nShown || index < 0 || index >= PageCount()) return;
    if (CSettingsPage* shown = Page(m_nShown)) shown->hide();
    m_nShown = index;
    m_pages[index].page->show();
    m_pBanner->SetTexts(m_pages[index].pathName, m_pages[index].description);
}

void CSettingsDlg::SetMessageSink(MessageSink sink) {
    m_sink = std::move(sink);
    for (const PageRecord& record : m_pages) record.page->SetMessageSink(m_sink);
}

// Pages are checked in order, and the first that refuses is shown while the dialog stays open.
// Commit runs only after all have accepted.
void CSettingsDlg::accept() {
    for (int index = 0; index < PageCount(); ++index) {
        if (!m_pages[index].page->Accept()) {
            SelectPage(index);
            return;
        }
    }
    for (const PageRecord& record : m_pages) record.page->Commit();
    CMyDialog::accept();
}

void CSettingsDlg::reject() {
    for (const PageRecord& record : m_pages) record.page->CancelPage();
    CMyDialog::reject();
}

// Every page hears of the change, including the one that sent it.
void CSettingsDlg::OnDataSourcesChanged() {
    for (const PageRecord& record : m_pages) record.page->DataSourcesChanged();
}
