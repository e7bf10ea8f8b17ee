#pragma once

#include <QString>
#include <string>

// Multi-line settings are stored with CR LF line ends; a text editor would take the CR for a
// line break of its own, so the editor gets LF only and the store CR LF again.
inline QString LinesForEditor(const std::string& stored) {
    QString text = QString::fromStdString(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

inline std::string LinesForStore(const QString& edited) {
    QString text = edited;
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}
