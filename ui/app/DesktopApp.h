#pragma once

// The desktop program: the start-up sequence, the main window's run and the orderly end.
// Returns the process exit status.
int RunDesktop(int argc, char** argv);
