#pragma once

#include <functional>

// The first run of a program version: records the version under Info and, when it differs
// from the one that ran last, asks once whether session files should open with this program
// (askAssociate returns the answer) and registers the association unless refused. Asks
// nothing on later runs of the same version.
void CheckVersionUpgrade(const std::function<bool()>& askAssociate);
