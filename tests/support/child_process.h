#pragma once

// A helper program run as a real second process, with its standard output
// read line by line. The process is killed and reaped when the object goes.
//
//   ChildProcess(program, arguments)  starts program; started() says whether
//                                     it did
//   ReadLine(timeout_ms)              the next line the child writes, without
//                                     its newline; empty when the child ends
//                                     or writes nothing for timeout_ms
//   Kill()                            ends the child at once
//   Wait()                            the exit status, or 128 + the signal
//                                     that ended the child (128 + 9 after
//                                     Kill on Windows too)

#ifdef _WIN32
#include "support/child_process_windows.h"
#else
#include "support/child_process_posix.h"
#endif
