/*
 * Fetches the version history page from the update server on a worker thread and shows it in a
 * read-only text browser. A placeholder list covers the same area while the page loads or after
 * the fetch fails. The constructor lays out fixed-position controls, restores the saved placement
 * and calls Navigate, whose worker posts the result back to OnFetched on the dialog's thread.
 * OnFetched swaps the page in or writes the failure into the placeholder, and emits fetchEnded
 * either way. Clicked links reach OnLink, which hands only web and mail addresses to the user's
 * browser, and closing or destroying the dialog stops the worker first.
 */
#include "ui/dialogs/CheckUpdatesDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

#include "online/UpdateCheck.h"
#include "platform/http/HttpPost.h"
#include "ui/controls/HyperLink.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/StringTable.h"

CCheckUpdatesDlg::CCheckUpdatesDlg(WebConfig config, QWidget* parent)
    : CMyDialog(parent), m_config(std::move(config)) {
    setWindowTitle("Check For Updates");
    resize(kDesignWidth, kDesignHeight);
    // Sets a child's position in design coordinates and gives it a control id only when id is
    // positive; the label and the page pass 0 and get no id.
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    place(new QLabel("Show latest", this), 0, 14, 14, 80, 22);
    m_pShowLatest =
        static_cast<QComboBox*>(place(new QComboBox(this), kShowLatest, 96, 12, 220, 25));
    auto* group = static_cast<QGroupBox*>(
        place(new QGroupBox("Version History", this), kGroup, 8, 46, 548, 290));
    m_pPlaceholder =
        static_cast<CMyListCtrl*>(place(new CMyListCtrl(this), kPlaceholder, 25, 68, 513, 259));
    // The page takes exactly the placeholder's rectangle, and only one of the two is visible at a
    // time.
    m_pPage = static_cast<QTextBrowser*>(place(new QTextBrowser(this), 0, 25, 68, 513, 259));
    auto* close =
        static_cast<QPushButton*>(place(new QPushButton("Close", this), kClose, 466, 349, 90, 27));
    // Lowering the group box to the bottom of the stacking order keeps its frame behind every
    // other child.
    group->lower();

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    Resize().AddControl(group, 0, 0, 100, 100);
    Resize().AddControl(m_pPlaceholder, 0, 0, 100, 100);
    Resize().AddControl(m_pPage, 0, 0, 100, 100);
    Resize().AddControl(close, 100, 100, 0, 0);
    Resize().Enable(true);

    m_pShowLatest->addItems({"updates for this version", "updates for all versions"});
    // Index 1 picks all versions, and the box is disabled, so this choice stays as shown.
    m_pShowLatest->setCurrentIndex(1);
    m_pShowLatest->setEnabled(false);
    m_pPlaceholder->header()->hide();
    m_pPage->setReadOnly(true);
    // Links leave the window for the user's browser; the page itself never navigates.
    m_pPage->setOpenLinks(false);
    m_pPage->hide();
    close->setDefault(true);

    // Centring on the screen gives a starting position before the saved placement is restored.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestorePlacement(true, true, kPlacementKey);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pPage, &QTextBrowser::anchorClicked, this, &CCheckUpdatesDlg::OnLink);
    Navigate();
}

CCheckUpdatesDlg::~CCheckUpdatesDlg() {
    // Stopping here covers a dialog destroyed without passing through done.
    m_worker.Stop();
}

void CCheckUpdatesDlg::done(int result) {
    m_worker.Stop();
    // The placement is saved under the same key the constructor restored from, after the fetch has
    // been stopped.
    SavePlacement(true, true, kPlacementKey);
    CMyDialog::done(result);
}

bool CCheckUpdatesDlg::IsPageShown() const {
    // isVisibleTo judges the page relative to the dialog, so the answer holds even before the
    // dialog itself is shown.
    return m_pPage->isVisibleTo(this);
}

void CCheckUpdatesDlg::Navigate() {
    m_strPlaceholder = StringTableText(kMsgRetrievingVersion);
    m_pPlaceholder->SetEmptyText(m_strPlaceholder);
    m_pPlaceholder->show();
    m_pPage->hide();
    // OnFetched sets this address as the document's base, and OnLink resolves relative links
    // against it.
    m_pageUrl = QUrl(QString::fromStdString(m_config.base + kUpdatePath));
    // The worker gets its own copy of the configuration instead of reading the member from another
    // thread.
    const WebConfig config = m_config;
    m_worker.Start([this, config](const std::atomic<bool>& cancel) {
        const HttpResult result =
            HttpPost(WebRequest(config, kUpdatePath, UpdateRequestBody(), &cancel));
        // A cancelled fetch posts nothing back.
        if (cancel) return;
        const bool ok = result.Succeeded();
        const QString text =
            ok ? QString::fromUtf8(result.body) : QString::fromStdString(HttpFailureText(result));
        // Delivered only while the window lives: stopping the worker waits for this call.
        QMetaObject::invokeMethod(
            this, [this, ok, text] { OnFetched(ok, text); }, Qt::QueuedConnection);
    });
}

void CCheckUpdatesDlg::OnFetched(bool ok, const QString& text) {
    if (ok) {
        // With the base set, relative links and images in the page resolve against the address the
        // page came from.
        m_pPage->document()->setBaseUrl(m_pageUrl);
        m_pPage->setHtml(text);
        m_pPage->show();
        m_pPlaceholder->hide();
    } else {
        // The failure text names the server base and the reason, while the page stays hidden
        // behind the placeholder.
        m_strPlaceholder = QString("Failed to retrieve the version history from %1:\n%2")
                               .arg(QString::fromStdString(m_config.base), text);
        m_pPlaceholder->SetEmptyText(m_strPlaceholder);
    }
    emit fetchEnded();
}

void CCheckUpdatesDlg::OnLink(const QUrl& link) {
    // A relative link such as "notes.html" becomes absolute here, taking its scheme and host from
    // the page address.
    const QUrl target = m_pageUrl.resolved(link);
    // A page may only send the user to the web or to a mail address, never to a local file.
    const QString scheme = target.scheme().toLower();
    // The scheme was lowercased, so "HTTPS" passes as well.
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return;
    // A hidden hyperlink control is used only to open the address.
    CHyperLink opener(this);
    opener.hide();
    opener.SetURL(target.toString());
    opener.Open();
}
