/*
 * Provides the shared base of every Settings page: it embeds the page in the dialog, records
 * whether OnAccept agreed, and emits messageComing before each message so the dialog can show the
 * page first. It also offers a digits-only field and a bounded integer reader.
 */
#include "ui/settings/SettingsPage.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <climits>

CSettingsPage::CSettingsPage(QWidget* parent) : CMyDialog(parent) {
    // A child window of the dialog, not a window of its own.
    setWindowFlags(Qt::Widget);
    SetChildPage(true);
    resize(kWidth, kHeight);
}

bool CSettingsPage::Accept() {
    m_bAccepted = false;
    m_bAccepted = OnAccept();
    return m_bAccepted;
}

QMessageBox::StandardButton CSettingsPage::Message(const QString& text, QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons) {
    emit messageComing();
    return ShowMessage(m_sink, window(), window()->windowTitle(), text, icon, buttons);
}

std::optional<int> CSettingsPage::ReadInteger(QLineEdit* edit, int min, int max) {
    bool ok = false;
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    QString refusal;
    // The validator allows ten digits, so "9999999999" parses but exceeds INT_MAX, and the user
    // gets the plain integer message rather than the range one.
    if (!ok || value < INT_MIN || value > INT_MAX) {
        refusal = "Please enter an integer.";
    } else if (value < min || value > max) {
        refusal = QString("Please enter an integer between %1 and %2.").arg(min).arg(max);
    }
    if (refusal.isEmpty()) return static_cast<int>(value);
    Message(refusal, QMessageBox::Warning);
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

QLineEdit* CSettingsPage::DigitsEdit(int id, int x, int y, int width, int height) {
    auto* edit = Place(new QLineEdit(this), id, x, y, width, height);
    // No sign is allowed, so negative values cannot be typed. An empty field passes while editing,
    // but ReadInteger refuses it because toLongLong fails.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), edit));
    return edit;
}
