// The process list of the machine and what it tells of one process, read from /proc: the
// operations of the system library that the core's process test uses (the process ids, a process's
// executable path, its name and its command line).
#pragma once

#include <cstdint>
#include <sys/types.h>

// With buffer null, returns the number of process ids the system has now. Otherwise fills buffer
// (bufferBytes long, 4 bytes an id) with as many ids as fit, in the order the system lists them,
// and returns how many it wrote. Returns 0 when the list cannot be read.
int ProcListAllPids(pid_t* buffer, int bufferBytes);

// Writes the executable path of process pid into buffer (bufferSize bytes, terminated by a zero
// byte) and returns its length; returns 0 when the process is gone, has ended (a zombie has no
// executable) or its executable cannot be read (another user's process, a kernel thread).
int ProcPidPath(pid_t pid, char* buffer, uint32_t bufferSize);

// Writes the kernel's name of process pid (its executable's file name cut to 15 bytes, unless the
// process renamed itself) into buffer and returns its length; returns 0 when the process is gone or
// has ended (a zombie, whose exit nobody has collected yet).
int ProcName(pid_t pid, char* buffer, uint32_t bufferSize);

// Writes the first word of the command line of process pid (as the process started, or rewrote
// it) into buffer and returns its length; returns 0 when it cannot be read or is empty.
int ProcPidArgument0(pid_t pid, char* buffer, uint32_t bufferSize);
