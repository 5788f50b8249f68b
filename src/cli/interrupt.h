#pragma once

#include <functional>

#include "util/interruption.h"

namespace zelt::cli {

// Thrown out of a job's pause, message pump, progress step, blocked write, clear-to-send
// wait or file loading once Ctrl-C was pressed.
using zelt::Interrupted;

// How a run learns of Ctrl-C: the file commands arm it before their job starts; until
// then, and for the other commands, Ctrl-C ends the program as usual.
using zelt::InterruptWatch;

// The process's own: a handler of Ctrl-C (and, on POSIX, SIGTERM) that sets a flag. On
// POSIX a blocked system call is not restarted after it, so the job sees the flag at
// once; the handler steps aside after the second signal, so a third ends a program
// stuck elsewhere.
InterruptWatch ProcessInterruptWatch();

// A write to a pipe or socket whose reader has gone fails with its reason (EPIPE)
// instead of ending the program silently. Called first thing in main().
void IgnoreBrokenPipes();

}  // namespace zelt::cli
