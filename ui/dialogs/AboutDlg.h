#pragma once

#include <QString>

#include "ui/framework/MyDialog.h"

class CHyperLink;

// The About box (100): product name and version, the day of the build, the web site and the
// support address of this build (each hidden when the build names none), and the third-party
// notices. Run it modally with exec(). User-interface thread only.
class CAboutDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kProductText = 1451,
        kBuildText = 1452,
        kWebsiteLink = 1453,
        kSupportLink = 1454,
        kNotices = 1455,
        kOk = 1,
    };

    // website and supportMail: the build's values; empty hides that link.
    CAboutDlg(const QString& website, const QString& supportMail, QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 380;
    static constexpr int kDesignHeight = 262;

    // "June 29, 2003" from "2003-06-29"; the text unchanged when it is no such date.
    static QString BuildDateText(const QString& isoDate);
    CHyperLink* WebsiteLink() const { return m_pWebsite; }
    CHyperLink* SupportLink() const { return m_pSupport; }

private:
    CHyperLink* m_pWebsite = nullptr;
    CHyperLink* m_pSupport = nullptr;
};

// The third-party notices that come with the program, read-only. Run modally with exec().
class CNoticesDlg : public CMyDialog {
    Q_OBJECT

public:
    explicit CNoticesDlg(QWidget* parent = nullptr);
    // The notices as built into the program.
    static QString NoticesText();
};
