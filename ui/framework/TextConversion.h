#pragma once

#include <QString>
#include <string>

// The program's own texts are UTF-8 std::strings below the windows; this is the one place they
// become Qt's strings.
inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
