#pragma once

#include <QString>
#include <QUrl>

#include "online/WebService.h"
#include "online/WebWorker.h"
#include "ui/framework/MyDialog.h"

class CMyListCtrl;
class QComboBox;
class QTextBrowser;

// The Check For Updates window (195): the version history page that the update server
// answers to the update request, shown read-only (HTML without scripts; a link opens in the
// user's browser). While the page loads, and when it could not be fetched, a placeholder list
// shows the hint or the reason. The fetch runs on a worker that closing stops and waits for.
// Run it modally with exec(). User-interface thread only.
class CCheckUpdatesDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kShowLatest = 1072,
        kPlaceholder = 1000,
        kGroup = 1463,
        kClose = 1,
    };

    explicit CCheckUpdatesDlg(WebConfig config, QWidget* parent = nullptr);
    ~CCheckUpdatesDlg() override;

    static constexpr int kDesignWidth = 564;
    static constexpr int kDesignHeight = 386;
    static constexpr const char* kPlacementKey =
        "Software\\Quenbury\\Orvane\\Settings\\Check For Updates";

    QTextBrowser* Page() const { return m_pPage; }
    // The hint while the page loads, or why it could not be fetched.
    QString PlaceholderText() const { return m_strPlaceholder; }
    bool IsPageShown() const;
    void done(int result) override;

signals:
    // The fetch has ended, with the page shown or the reason in the placeholder.
    void fetchEnded();

private:
    void Navigate();
    void OnFetched(bool ok, const QString& text);
    void OnLink(const QUrl& link);

    WebConfig m_config;
    QUrl m_pageUrl;
    CWebWorker m_worker;
    QComboBox* m_pShowLatest = nullptr;
    CMyListCtrl* m_pPlaceholder = nullptr;
    QTextBrowser* m_pPage = nullptr;
    QString m_strPlaceholder;
};
