#pragma once

#include <QString>

// The program's numbered texts: the tool tips of dialog controls (looked up by the control's
// id, 1002 to 1483) and the user messages the windows show (103, 57344 and up). Empty when the
// table holds no text of that number. Safe from any thread.
QString StringTableText(int id);
