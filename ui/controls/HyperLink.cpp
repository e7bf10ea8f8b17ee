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
constexpr int kAutosizeExtraWidth = 5;

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), parent) {}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    QLabel::setText(text);
    SetFlags(kDefaultFlags);
}

QString CHyperLink::Target() const {
    return m_strURL.isEmpty() ? text() : m_strURL;
}

void CHyperLink::SetURL(const QString& url) {
    m_strURL = url;
    if (text().isEmpty()) QLabel::setText(url);
    setToolTip(Target());
    Refit();
}

void CHyperLink::SetLinkText(const QString& text) {
    QLabel::setText(text.isEmpty() ? m_strURL : text);
    setToolTip(Target());
    Refit();
}

void CHyperLink::SetFlags(int flags) {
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
    if (over && (flags & HL_HOVERCOLOR)) return kHoverColour;
    if ((flags & HL_NO_FOCUS_COLOR) || !focused) return visited ? kVisitedColour : kLinkColour;
    return kFocusColour;
}

QString CHyperLink::OpenErrorText(int result) {
    switch (result) {
        case 0:
            return QStringLiteral("The operating system is out\nof memory or resources.");
        case 2:
            return QStringLiteral("The specified file was not found.");
        case 3:
            return QStringLiteral("The specified path was not found.");
        case 5:
            return QStringLiteral("The operating system denied\naccess to the specified file.");
        case 8:
            return QStringLiteral("There was not enough memory to complete the operation.");
        case 11:
            return QStringLiteral(
                "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        case 26:
            return QStringLiteral("A sharing violation occurred. ");
        case 27:
            return QStringLiteral("The filename association is\nincomplete or invalid.");
        case 28:
            return QStringLiteral(
                "The DDE transaction could not\nbe completed because the request timed out.");
        case 29:
            return QStringLiteral("The DDE transaction failed.");
        case 30:
            return QStringLiteral(
                "The DDE transaction could not\nbe completed because other DDE transactions\n"
                "were being processed.");
        case 31:
            return QStringLiteral(
                "There is no application associated\nwith the given filename extension.");
        case 32:
            return QStringLiteral("The specified dynamic-link library was not found.");
        default:
            return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
    }
}

int CHyperLink::ResultFromOpenerExit(int exitCode) {
    switch (exitCode) {
        case 0:
            return kOpened;
        case 2:
            return 2;  // a file named on the command line does not exist
        case 3:
            return 31;  // no tool or handler to open it with
        default:
            return exitCode;  // 1 (bad arguments), 4 (the handler failed): unknown errors
    }
}

bool CHyperLink::Open() {
    const QString target = Target();
    int result = RunOpener(target);
    if (result <= 32) result = RunBrowser(target, result);
    if (result <= 32) {
        ShowOpenFailure(QStringLiteral("Can't open link:\n\n") + OpenErrorText(result));
        return false;
    }
    m_bVisited = true;
    UpdateLook();
    return true;
}

int CHyperLink::RunOpener(const QString& target) {
    auto* opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted()) {
        delete opener;
        return 31;  // nothing on this desktop opens links
    }
    if (!opener->waitForFinished(kOpenerWaitMs)) {
        // Still running the handler in the foreground: let it run beyond this link's life.
        opener->setParent(QCoreApplication::instance());
        connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return kOpened;
    }
    const int result =
        opener->exitStatus() == QProcess::NormalExit ? ResultFromOpenerExit(opener->exitCode()) : 0;
    delete opener;
    return result;
}

int CHyperLink::RunBrowser(const QString& target, int firstResult) {
    // The user's browser: $BROWSER (its first entry; "%s" stands for the target) or the
    // system's default browser command.
    QStringList command;
    const QString browser = qEnvironmentVariable("BROWSER").section(QLatin1Char(':'), 0, 0);
    if (!browser.trimmed().isEmpty()) {
        command = QProcess::splitCommand(browser);
    } else if (!QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty()) {
        command = {QStringLiteral("x-www-browser")};
    }
    if (command.isEmpty()) return firstResult;
    bool placed = false;
    for (QString& argument : command) {
        if (argument.contains(QLatin1String("%s"))) {
            argument.replace(QLatin1String("%s"), target);
            placed = true;
        }
    }
    if (!placed) command << target;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command) ? kOpened : 2;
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
    m_bOver = false;
    UpdateLook();
    QLabel::focusOutEvent(event);
}
