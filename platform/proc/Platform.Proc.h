// The process list of the machine and the executable path of a process, read from /proc: the two
// operations of the system library that the core's process test uses.
#pragma once

#include <cstdint>
#include <sys/types.h>

// With buffer null, returns the number of process ids the system has now. Otherwise fills buffer
// (bufferBytes long, 4 bytes an id) with as many ids as fit, in the order the system lists them,
// and returns how many it wrote. Returns 0 when the list cannot be read.
int ProcListAllPids(pid_t* buffer, int bufferBytes);

// Writes the executable path of process pid into buffer (bufferSize bytes, terminated by a zero
// byte) and returns its length; returns 0 when the process is gone or its path cannot be read.
// Where the executable link cannot be read (kernel threads, other users' processes), the process's
// command name stands in for the path.
int ProcPidPath(pid_t pid, char* buffer, uint32_t bufferSize);
