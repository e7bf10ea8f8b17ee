/*
 * Makes a label act as a link: it shows its text (or its URL when it has no text), colours it by
 * hover, focus and visited state, and opens Target on a left click or Space. Opening runs xdg-open
 * first; only when that reports a failure does it try $BROWSER or x-www-browser, and only when
 * that fails too is a warning shown with the reason. The flags from SetFlags decide underlining,
 * cursor, autosizing, whether a press or a release opens, and which colours apply. m_bOver,
 * m_bFocused and m_bVisited reach StateColour through UpdateLook after each change.
 */
#include "ui/controls/HyperLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>

#include "ui/framework/StringTable.h"

namespace {

// xdg-open returns once the handler took the target over; one that runs the browser in the
// foreground is taken as opened after this long, so the window does not hang on it.
constexpr int kOpenerWaitMs = 3000;
// Pixels added to the text width when Refit sizes the link.
constexpr int kAutosizeExtraWidth = 5;

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), parent) {}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // The text is set before SetFlags, because SetFlags sets the tool tip and runs Refit from it.
    QLabel::setText(text);
    SetFlags(kDefaultFlags);
}

QString CHyperLink::Target() const {
    // With no URL, the shown text itself is opened.
    return m_strURL.isEmpty() ? text() : m_strURL;
}

void CHyperLink::SetURL(const QString& url) {
    m_strURL = url;
    // A link without text shows its URL.
    if (text().isEmpty()) QLabel::setText(url);
    setToolTip(Target());
    Refit();
}

void CHyperLink::SetLinkText(const QString& text) {
    // Empty text falls back to the URL, so the link is not blank while a URL is set.
    QLabel::setText(text.isEmpty() ? m_strURL : text);
    setToolTip(Target());
    Refit();
}

void CHyperLink::SetFlags(int flags) {
    // Only the low eight bits are kept.
    m_nFlags = flags & 0xFF;
    QFont underlined = font();
    underlined.setUnderline((m_nFlags & HL_UNDERLINE) != 0);
    setFont(underlined);
    if (m_nFlags & HL_NO_HAND_CURSOR) {
        unsetCursor();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    setToolTip(Target());
    Refit();
    UpdateLook();
}

QColor CHyperLink::StateColour(bool over, bool focused, bool visited, int flags) {
    // Hover wins when HL_HOVERCOLOR is set; otherwise only a focused link without
    // HL_NO_FOCUS_COLOR gets kFocusColour, even when visited, and every other case gets the
    // visited or plain link colour.
    if (over && (flags & HL_HOVERCOLOR)) return kHoverColour;
    if ((flags & HL_NO_FOCUS_COLOR) || !focused) return visited ? kVisitedColour : kLinkColour;
    return kFocusColour;
}

QString CHyperLink::OpenerExitReason(int exitCode) {
    // Maps xdg-open's exit statuses to reasons; any other status is reported by its number.
    switch (exitCode) {
        case 1:
            return QStringLiteral("xdg-open did not accept the link (exit status 1).");
        case 2:
            return QStringLiteral("The file does not exist.");
        case 3:
            return QStringLiteral(
                "No program to open web links was found: xdg-open has no web browser or "
                "handler for it. Install a web browser, or name one in the BROWSER environment "
                "variable.");
        case 4:
            return QStringLiteral(
                "The program that xdg-open chose to open it failed (exit status 4); usually no "
                "web browser is installed. Install a web browser, or name one in the BROWSER "
                "environment variable.");
        default:
            return QStringLiteral("xdg-open ended with exit status %1.").arg(exitCode);
    }
}

QString CHyperLink::OpenFailureText(const QString& target, const QString& reason) {
    return QStringLiteral("Can't open link '%1'.\n\n%2").arg(target, reason);
}

bool CHyperLink::Open() {
    const QString target = Target();
    const QString failure = OpenTarget(target);
    if (!failure.isEmpty()) {
        ShowOpenFailure(OpenFailureText(target, failure));
        return false;
    }
    // A link becomes visited only after it opened successfully.
    m_bVisited = true;
    UpdateLook();
    return true;
}

QString CHyperLink::OpenTarget(const QString& target) {
    const QString failure = RunOpener(target);
    // The browser is tried only after the opener fails; the opener's reason is passed on so that
    // it is returned when no browser command can be found.
    return failure.isEmpty() ? failure : RunBrowser(target, failure);
}

QString CHyperLink::RunOpener(const QString& target) {
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    // A null standard input keeps the opener and its handler from reading the program's input.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start();
    // If the process cannot start, xdg-open is taken as not installed.
    if (!opener->waitForStarted()) {
        delete opener;
        return QStringLiteral(
            "No program to open web links was found: xdg-open is not installed. Install "
            "xdg-utils and a web browser, or name a browser in the BROWSER environment "
            "variable.");
    }
    if (!opener->waitForFinished(kOpenerWaitMs)) {
        // Still running the handler in the foreground: let it run beyond this link's life.
        opener->setParent(QCoreApplication::instance());
        connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return {};
    }
    QString failure;
    // A crash and a nonzero exit status are told apart.
    if (opener->exitStatus() != QProcess::NormalExit) {
        failure = QStringLiteral("xdg-open stopped unexpectedly.");
    } else if (opener->exitCode() != 0) {
        failure = OpenerExitReason(opener->exitCode());
    }
    delete opener;
    return failure;
}

QString CHyperLink::RunBrowser(const QString& target, const QString& openerReason) {
    // The user's browser: $BROWSER (its first entry; "%s" stands for the target) or the
    // system's default browser command.
    QStringList command;
    // Only the text before the first ':' is used; for example, BROWSER "firefox %s:chromium" gives
    // "firefox %s".
    const QString browser = qEnvironmentVariable("BROWSER").section(QLatin1Char(':'), 0, 0);
    if (!browser.trimmed().isEmpty()) {
        command = QProcess::splitCommand(browser);
    } else if (!QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty()) {
        command = {QStringLiteral("x-www-browser")};
    }
    if (command.isEmpty()) return openerReason;
    bool placed = false;
    for (QString& argument : command) {
        // Every "%s" in any argument is replaced by the target; when none is found, the target is
        // appended as the last argument, so "firefox --new-window" runs with the target after
        // --new-window.
        if (argument.contains(QLatin1String("%s"))) {
            argument.replace(QLatin1String("%s"), target);
            placed = true;
        }
    }
    if (!placed) command << target;
    const QString program = command.takeFirst();
    // Success here means only that the program started, not that it opened the page.
    if (QProcess::startDetached(program, command)) return {};
    // The hint names BROWSER only when the command came from it, and otherwise x-www-browser's
    // installation.
    return QStringLiteral("The web browser '%1' could not be started; %2.")
        .arg(program, browser.trimmed().isEmpty()
                          ? QStringLiteral("check that it is installed")
                          : QStringLiteral("check the BROWSER environment variable"));
}

void CHyperLink::ShowOpenFailure(const QString& message) {
    QApplication::beep();
    QMessageBox::warning(window(), StringTableText(kMsgProductName), message);
}

void CHyperLink::Refit() {
    if (!(m_nFlags & HL_AUTOSIZE)) return;
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    const QMargins margins = contentsMargins();
    const QSize fitted(textSize.width() + margins.left() + margins.right() + kAutosizeExtraWidth,
                       textSize.height() + margins.top() + margins.bottom());
    QRect place = geometry();
    const Qt::Alignment align = alignment();
    const QPoint centre = place.center();
    const int right = place.right();
    place.setSize(fitted);
    // A right-aligned link keeps its right edge and a centred one keeps its centre; otherwise
    // setSize has kept the top-left corner. For example, a rect spanning x 100 to 199 fitted to
    // width 60 with AlignRight keeps right 199 and moves left to 140.
    if (align & Qt::AlignRight) {
        place.moveRight(right);
    } else if (align & Qt::AlignHCenter) {
        place.moveLeft(centre.x() - fitted.width() / 2);
    }
    if (align & Qt::AlignVCenter) place.moveTop(centre.y() - fitted.height() / 2);
    setGeometry(place);
}

void CHyperLink::UpdateLook() {
    QPalette colours = palette();
    // WindowText is the role the label draws its text in.
    colours.setColor(QPalette::WindowText, StateColour(m_bOver, m_bFocused, m_bVisited, m_nFlags));
    setPalette(colours);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    m_bOver = true;
    UpdateLook();
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    m_bOver = false;
    UpdateLook();
    QLabel::leaveEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // With mouse tracking on, each move rechecks the pointer against the rect, so m_bOver holds
    // even when the enter and leave events are missed.
    const bool over = rect().contains(event->position().toPoint());
    if (over != m_bOver) {
        m_bOver = over;
        UpdateLook();
    }
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    if (m_nFlags & HL_FOCUS_ON_CLICK) setFocus(Qt::MouseFocusReason);
    if (m_nFlags & HL_OPEN_ON_DOWN) Open();
    // m_bFocused is set by the press whether or not focus was taken, so a release opens only after
    // a press on this link, and only when the pointer is still inside.
    m_bFocused = true;
    UpdateLook();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    if (m_bFocused && !(m_nFlags & HL_OPEN_ON_DOWN) &&
        rect().contains(event->position().toPoint())) {
        Open();
    }
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Space opens the link; any other key goes to the label.
        Open();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    m_bFocused = true;
    UpdateLook();
    QLabel::focusInEvent(event);
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
    m_bFocused = false;
    // Losing focus also clears the hover state, so the colour drops back to the link or visited
    // colour.
    m_bOver = false;
    UpdateLook();
    QLabel::focusOutEvent(event);
}
