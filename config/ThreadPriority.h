#pragma once

// Gives the calling worker thread the priority of the ThreadPriority setting (-1 lower,
// 0 normal, 1 higher) as a nice offset; raising needs privileges and is simply not done
// without them.
void ApplyThreadPriority();
