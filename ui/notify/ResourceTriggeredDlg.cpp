#include "ui/notify/ResourceTriggeredDlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/icons/Icons.h"
#include "ui/notify/QuietShow.h"

namespace {

constexpr int kBannerHeight = 56;
constexpr int kMinimumWidth = 480;

// The band across the top: the picture at its own proportions on the left, the band's colour
// beyond it when the dialog is wider.
class TriggeredBanner : public QWidget {
public:
    explicit TriggeredBanner(QWidget* parent) : QWidget(parent) {
        ProgramIcon();  // makes sure the resources are registered
        m_renderer.load(QString::fromLatin1(kTriggeredBannerPath));
        setFixedHeight(kBannerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x1f, 0x4e, 0x79));
        const QSize natural = m_renderer.defaultSize();
        if (natural.isEmpty()) return;
        const int width = natural.width() * height() / natural.height();
        m_renderer.render(&painter, QRectF(0, 0, width, height()));
    }

private:
    QSvgRenderer m_renderer;
};

// The notices shown by ShowFor and still open, oldest first.
std::vector<CResourceTriggeredDlg*>& OpenList() {
    static std::vector<CResourceTriggeredDlg*> open;
    return open;
}

QString Pair(const std::string& a, const std::string& b) {
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(a), QString::fromStdString(b));
}

}  // namespace

CResourceTriggeredDlg::CResourceTriggeredDlg(const NotificationEvent& event, QWidget* parent)
    : QDialog(parent) {
    const QString type = QString::fromStdString(event.resourceType);
    setWindowTitle(
        QStringLiteral("%1 triggered on %2").arg(type, QString::fromStdString(event.hostName)));
    setMinimumWidth(kMinimumWidth);

    // Both groups line their values up on one column.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Connected:")) + 8;
    auto addText = [this, labelWidth](QFormLayout* form, const char* label, int id,
                                      const QString& text) {
        auto* value = new QLabel(this);
        // Host names and rule texts come from users and remote machines: never markup.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        value->setText(text);
        value->setObjectName(QStringLiteral("text%1").arg(id));
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setMinimumWidth(labelWidth);
        form->addRow(caption, value);
        m_texts[id] = value;
    };

    auto* hostBox = new QGroupBox(QStringLiteral("Host"), this);
    auto* hostForm = new QFormLayout(hostBox);
    addText(hostForm, "Name:", kHostName, Pair(event.hostName, event.hostAddress));
    addText(hostForm, "Connected:", kConnected, Pair(event.connectDate, event.connectTime));
    addText(hostForm, "Triggered:", kTriggered, Pair(event.triggerDate, event.triggerTime));

    auto* resourceBox = new QGroupBox(QStringLiteral("Resource"), this);
    auto* resourceForm = new QFormLayout(resourceBox);
    addText(resourceForm, "Name:", kResourceName,
            QStringLiteral("%1 (%2 index %3)")
                .arg(QString::fromStdString(event.resourceName), type)
                .arg(event.resourceIndex));
    addText(resourceForm, "Type:", kResourceType, type);
    addText(resourceForm, "Values:", kValues,
            QStringLiteral("Current: %1, Average: %2")
                .arg(QString::fromStdString(event.currentValue),
                     QString::fromStdString(event.averageValue)));
    addText(resourceForm, "Rule:", kRule, QString::fromStdString(event.ruleText));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter on the focused button must not close the dialog either.
    ok->setAutoDefault(false);
    ok->setDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* body = new QVBoxLayout;
    body->addWidget(hostBox);
    body->addWidget(resourceBox);
    body->addStretch();
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TriggeredBanner(this));
    auto* margins = new QWidget(this);
    margins->setLayout(body);
    layout->addWidget(margins);
    // Wrapped texts ask for height at a narrow width; size the dialog for its real width.
    resize(kMinimumWidth, heightForWidth(kMinimumWidth));
}

CResourceTriggeredDlg::~CResourceTriggeredDlg() {
    LeaveStack();
}

void CResourceTriggeredDlg::done(int result) {
    // Closed now, deleted later: no longer one of the open notices.
    LeaveStack();
    QDialog::done(result);
}

void CResourceTriggeredDlg::LeaveStack() {
    auto& open = OpenList();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CResourceTriggeredDlg* CResourceTriggeredDlg::ShowFor(const NotificationEvent& event,
                                                      QWidget* parent) {
    auto* dialog = new CResourceTriggeredDlg(event, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->PlaceInStack(parent);
    OpenList().push_back(dialog);
    // The user may be typing in another window when a rule fires.
    ShowWithoutActivating(dialog);
    return dialog;
}

QList<CResourceTriggeredDlg*> CResourceTriggeredDlg::OpenNotices() {
    return QList<CResourceTriggeredDlg*>(OpenList().begin(), OpenList().end());
}

int CResourceTriggeredDlg::CloseAll() {
    // Closing one changes the list: work on a copy, guarded against deletion meanwhile.
    QList<QPointer<CResourceTriggeredDlg>> notices;
    for (CResourceTriggeredDlg* notice : OpenList()) notices.append(notice);
    for (const auto& notice : notices) {
        if (notice) notice->accept();
    }
    return int(notices.size());
}

QPoint CResourceTriggeredDlg::StackStep() {
    // The title bar as the window manager draws it on a notice shown already, else the style's.
    int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const CResourceTriggeredDlg* notice : OpenList()) {
        if (notice->isVisible())
            titleBar = std::max(titleBar, notice->geometry().top() - notice->frameGeometry().top());
    }
    const int step = std::max(30, titleBar + 8);
    return {step, step};
}

void CResourceTriggeredDlg::PlaceInStack(QWidget* parent) {
    std::vector<int> taken;
    for (const CResourceTriggeredDlg* notice : OpenList()) taken.push_back(notice->m_nStackSlot);
    int slot = 0;
    while (std::find(taken.begin(), taken.end(), slot) != taken.end()) ++slot;
    m_nStackSlot = slot;

    QScreen* screen = parent && parent->screen() ? parent->screen() : QApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QPoint step = StackStep();
    // The first notice a little above and left of the centre, so that a stack of a few stays
    // around the middle of the screen; places beyond the screen's edge start over at the top.
    QPoint origin = area.center() - QPoint(width() / 2 + 60, height() / 2 + 60);
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    const int fitX = std::max(0, (area.right() - width() - origin.x()) / step.x());
    const int fitY = std::max(0, (area.bottom() - height() - origin.y()) / step.y());
    const int places = std::min(fitX, fitY) + 1;
    move(origin + (slot % places) * step);
}

QString CResourceTriggeredDlg::Text(int controlId) const {
    auto it = m_texts.find(controlId);
    return it == m_texts.end() ? QString() : it->second->text();
}

void CResourceTriggeredDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A notice the user must close on purpose.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
