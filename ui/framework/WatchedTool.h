#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/HostCommands.h"

class QObject;
class QWidget;

// Calls done with the outcome on the user-interface thread once the program's watch is done
// (it ended, or its watch time passed). The watch is looked at a few times a second, so the
// window goes on working meanwhile; done is never called once context is destroyed.
// User-interface thread only.
void WhenToolWatchDone(QObject* context, std::shared_ptr<ToolWatch> watch,
                       std::function<void(const ToolOutcome&)> done);

// Shows why a started program failed in a box over owner, as plain text (program output and
// host names are never markup). Right after the user's command (late false) the box is modal;
// a failure noticed seconds later comes up without taking the focus from what the user is
// typing meanwhile. User-interface thread only.
void ShowToolFailure(QWidget* owner, const QString& text, bool late);
