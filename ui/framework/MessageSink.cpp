/*
 * Sends a message either to the sink, whose answer is returned as is, or to a modal box whose exec
 * result is taken as the pressed button.
 */
#include "ui/framework/MessageSink.h"

QMessageBox::StandardButton ShowMessage(const MessageSink& sink, QWidget* owner,
                                        const QString& caption, const QString& text,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
    if (sink) return sink(text, icon, buttons);
    QMessageBox box(icon, caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
