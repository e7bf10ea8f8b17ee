#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// A text that behaves as a web or mail link: underlined, coloured by its state, a hand cursor
// and a tool tip with its target; a click (or the space bar with the focus) opens the target
// through the desktop's URL opener, falling back on the user's web browser. The target is the
// link's text until SetURL gives another. User-interface thread only.
class CHyperLink : public QLabel {
    Q_OBJECT

public:
    enum : int {
        HL_UNDERLINE = 0x01,
        HL_HOVERCOLOR = 0x02,
        HL_AUTOSIZE = 0x04,
        HL_OPEN_ON_DOWN = 0x08,
        HL_FOCUS_ON_CLICK = 0x10,
        HL_NO_HAND_CURSOR = 0x20,
        HL_NO_FOCUS_COLOR = 0x40,
    };
    static constexpr int kDefaultFlags = HL_UNDERLINE | HL_AUTOSIZE | HL_FOCUS_ON_CLICK;

    static inline const QColor kLinkColour{0, 0, 255};
    static inline const QColor kFocusColour{0, 128, 128};
    static inline const QColor kVisitedColour{128, 0, 128};
    static inline const QColor kHoverColour{255, 0, 0};

    explicit CHyperLink(QWidget* parent = nullptr);
    CHyperLink(const QString& text, QWidget* parent = nullptr);

    void SetURL(const QString& url);
    QString URL() const { return m_strURL; }
    // The target: the URL, or the text when no URL was set.
    QString Target() const;
    void SetLinkText(const QString& text);
    void SetFlags(int flags);
    int Flags() const { return m_nFlags; }

    // Opens the target; on failure beeps and says which link and why. True when it was
    // opened, which makes the link visited.
    bool Open();
    // Opens target through xdg-open, then the user's web browser. Empty when it was opened,
    // else why not, in sentences that name the missing or failed program and what to do.
    static QString OpenTarget(const QString& target);

    bool IsVisited() const { return m_bVisited; }
    bool IsOver() const { return m_bOver; }
    bool IsFocused() const { return m_bFocused; }

    // The text colour for a state.
    static QColor StateColour(bool over, bool focused, bool visited, int flags);
    // The message of a failed open: the link, then the reason from OpenTarget.
    static QString OpenFailureText(const QString& target, const QString& reason);
    // Why xdg-open could not open a link, from its exit status (not 0).
    static QString OpenerExitReason(int exitCode);

protected:
    // Beeps and shows the message in a warning box; tests replace it.
    virtual void ShowOpenFailure(const QString& message);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static QString RunOpener(const QString& target);
    static QString RunBrowser(const QString& target, const QString& openerReason);
    void Refit();
    void UpdateLook();

    bool m_bFocused = false;
    bool m_bOver = false;
    bool m_bVisited = false;
    int m_nFlags = kDefaultFlags;
    QString m_strURL;
};
