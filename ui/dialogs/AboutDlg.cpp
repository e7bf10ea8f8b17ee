/*
 * Builds the About box and the third-party notices window out of widgets placed at fixed design
 * coordinates. The constructor places each control through one lambda that sets its geometry and
 * registers its control id. When the build names neither a website nor a support address, it
 * leaves out the support group and makes the box 84 pixels shorter. It then calls InitDialog and
 * SetDesignSize and centres the box. The notices button opens a modal CNoticesDlg, which reads its
 * text from a Qt resource and registers the resources once, on first use.
 */
#include "ui/dialogs/AboutDlg.h"

#include <QDate>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

#include "config/ProductInfo.h"
#include "ui/app/UiResources.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/HyperLink.h"
#include "ui/icons/Icons.h"

#ifndef ORVANE_BUILD_DATE
// A build that defines no date passes an empty text, and BuildDateText returns it unchanged
// because it does not parse as a date.
#define ORVANE_BUILD_DATE ""
#endif

namespace {

// Centres on the screen's available area. A window that has no screen yet keeps its position.
void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace

CAboutDlg::CAboutDlg(const QString& website, const QString& supportMail, QWidget* parent)
    : CMyDialog(parent) {
    setWindowTitle(QString("About %1").arg(kProductName));
    const bool support = !website.isEmpty() || !supportMail.isEmpty();
    // 84 is the support group's height of 76 plus the 8-pixel gap below it, the same step that y
    // takes at the end of the support block.
    const int height = support ? kDesignHeight : kDesignHeight - 84;
    resize(kDesignWidth, height);
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        // An id of 0 means the widget needs no control id, as with group boxes and plain labels.
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    auto* product = place(new QGroupBox("Product Information", this), 0, 8, 8, 364, 112);
    auto* icon = static_cast<QLabel*>(place(new QLabel(this), 0, 22, 34, 48, 48));
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name =
        static_cast<CElidedLabel*>(place(new CElidedLabel(this), kProductText, 84, 34, 276, 22));
    name->SetText(QString("%1 %2").arg(kProductName, kProgramVersion));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* built =
        static_cast<CElidedLabel*>(place(new CElidedLabel(this), kBuildText, 84, 58, 276, 22));
    built->SetText(BuildDateText(ORVANE_BUILD_DATE));
    auto* notices = static_cast<QPushButton*>(
        place(new QPushButton("Third-Party Notices...", this), kNotices, 84, 84, 170, 27));

    // The top of the next group: the product group's top of 8, plus its height of 112, plus an
    // 8-pixel gap.
    int y = 128;
    if (support) {
        place(new QGroupBox("Support Information", this), 0, 8, y, 364, 76);
        auto* websiteLabel = place(new QLabel("Company Website:", this), 0, 22, y + 24, 150, 22);
        auto* supportLabel =
            place(new QLabel("Online Product Support:", this), 0, 22, y + 48, 150, 22);
        m_pWebsite = static_cast<CHyperLink*>(
            place(new CHyperLink(this), kWebsiteLink, 176, y + 24, 182, 22));
        m_pSupport = static_cast<CHyperLink*>(
            place(new CHyperLink(this), kSupportLink, 176, y + 48, 182, 22));
        m_pWebsite->SetLinkText(website);
        m_pSupport->SetLinkText(supportMail);
        // Only the support link gets an explicit target, built as the mailto form of the address.
        m_pSupport->SetURL("mailto:" + supportMail);
        // Each label and link pair is hidden on its own, so a build with only one of the two
        // values shows just that row.
        websiteLabel->setVisible(!website.isEmpty());
        m_pWebsite->setVisible(!website.isEmpty());
        supportLabel->setVisible(!supportMail.isEmpty());
        m_pSupport->setVisible(!supportMail.isEmpty());
        y += 84;
    }
    auto* ok =
        static_cast<QPushButton*>(place(new QPushButton("OK", this), kOk, 282, y + 12, 90, 27));
    // Keeps the group box behind the icon, labels and button that sit inside its frame.
    product->lower();
    ok->setDefault(true);

    InitDialog();
    // The design size uses the possibly shortened height, so any scaling starts from the box as
    // actually laid out.
    SetDesignSize(kDesignWidth, height);
    CentreOnScreen(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(notices, &QPushButton::clicked, this, [this] {
        CNoticesDlg dialog(this);
        dialog.exec();
    });
}

QString CAboutDlg::BuildDateText(const QString& isoDate) {
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid()) return isoDate;
    // The C locale gives English month names whatever the user's locale is.
    return QLocale::c().toString(date, "MMMM d, yyyy");
}

CNoticesDlg::CNoticesDlg(QWidget* parent) : CMyDialog(parent) {
    setWindowTitle("Third-Party Notices");
    resize(760, 520);
    auto* text = new QTextBrowser(this);
    text->setGeometry(8, 8, 744, 471);
    text->setPlainText(NoticesText());
    text->setLineWrapMode(QTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* close = new QPushButton("Close", this);
    close->setGeometry(662, 487, 90, 27);
    close->setDefault(true);
    InitDialog();
    SetDesignSize(760, 520);
    // The text area stretches with the window, while Close keeps its place at the lower right.
    Resize().AddControl(text, 0, 0, 100, 100);
    Resize().AddControl(close, 100, 100, 0, 0);
    Resize().Enable(true);
    CentreOnScreen(this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString CNoticesDlg::NoticesText() {
    // The static initialiser registers the resources exactly once, before the first attempt to
    // open the file.
    static const bool registered = (InitUiResources(), true);
    (void)registered;
    QFile file(":/notices/THIRD-PARTY-NOTICES");
    // A missing resource shows an explanatory line instead of an empty window.
    if (!file.open(QIODevice::ReadOnly)) return "The notices are missing from this build.";
    return QString::fromUtf8(file.readAll());
}
