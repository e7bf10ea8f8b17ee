#pragma once

#include <string>

// Descriptors: every SSH host holds a few (its socket, a duplicate to cancel it, a wake-up
// event), so a session of some hundred hosts outgrows the usual soft limit of 1024.

// Raises the soft limit of open descriptors to the hard limit, as programs that hold many
// connections do. Safe because nothing in this program waits with select(), which cannot take
// descriptors of 1024 and above. Call once at start. Returns the soft limit now in force.
long RaiseOpenFileLimit();

// The number of descriptors this process may have open (the soft limit).
long OpenFileLimit();

// True for the errors of a process (EMFILE) or of the system (ENFILE) out of descriptors.
bool IsDescriptorShortage(int error);

// Why an open failed for want of a descriptor, with the limit, for a host's log:
// "too many open files (this process may open 1024)".
std::string DescriptorShortageText(int error);

// The text of a system error for a log: strerror's, or for a shortage of descriptors the one
// above with the limit.
std::string SystemErrorText(int error);

// The error (EMFILE, ENFILE) when no descriptor can be had right now, else 0. Explains a
// failure whose library did not say why.
int DescriptorShortageNow();
