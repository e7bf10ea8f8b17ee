#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// Where a window's messages and questions go instead of a message box (tests answer them).
// Returns the button that answered.
using MessageSink = std::function<QMessageBox::StandardButton(
    const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)>;

// Through the sink when it is set, else in a modal message box over owner.
QMessageBox::StandardButton ShowMessage(const MessageSink& sink, QWidget* owner,
                                        const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons);
