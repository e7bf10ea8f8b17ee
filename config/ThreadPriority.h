#pragma once

#include <functional>
#include <string>

// Gives the calling worker thread the priority of the ThreadPriority setting (-1 lower,
// 0 normal, 1 higher) as a nice offset. Raising needs a privilege that a user rarely has; when
// the system refuses, the thread stays as it is and `warn` gets the reason, once per process
// (callers without a log pass none and leave the warning to the next thread that has one).
void ApplyThreadPriority(const std::function<void(const std::string&)>& warn = nullptr);
