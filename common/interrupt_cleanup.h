// Removing temporary files when a run is interrupted. An output is written
// under a temporary name beside its final one (output_files.h); when the
// user presses Ctrl-C, `timeout` sends SIGTERM, the terminal closes or the
// reader of a pipe goes away (`| head`), the process would end with that
// file left beside the older output. So every temporary name is registered
// here while it exists, and the handlers of SIGINT, SIGTERM, SIGHUP and
// SIGPIPE (on Windows the console's Ctrl-C, Ctrl-Break and close events)
// remove every registered file, then end the process the usual way: by the
// same signal with its default action (a shell reports 128 + the signal
// number), or on Windows with status 130 for Ctrl-C, 149 for Ctrl-Break
// (128 + SIGBREAK) and 129 for a closed console. A signal that was ignored
// when the program started (nohup, a background job) stays ignored.
//
// The registry is a fixed table of paths that a signal handler may read
// without locks or allocation. While a set of outputs takes its final
// names, the interrupt waits (InterruptShield), so that it never sees half
// of a commit.
#pragma once

#include <string>

#ifndef _WIN32
#include <csignal>
#endif

namespace common {

// Installs the handlers, once per process; later calls do nothing.
void installInterruptCleanup();

// Registers `path` for removal on an interrupt. Returns a slot number for
// forgetTemporary, or -1 when the table is full (the file is then simply
// not removed on an interrupt).
int registerTemporary(const std::string& path);

// The file of `slot` is gone or has its final name: not to be removed.
void forgetTemporary(int slot);

// While one exists, interrupts wait until it is destroyed. Shields nest:
// the outermost one lets the interrupts through.
class InterruptShield {
public:
    InterruptShield();
    ~InterruptShield();
    InterruptShield(const InterruptShield&) = delete;
    InterruptShield& operator=(const InterruptShield&) = delete;

private:
#ifndef _WIN32
    sigset_t previousMask;  // the signal mask to restore
#endif
};

// True when an interrupt arrived while a shield held it back: it ends the
// process as soon as the outermost shield goes. A program says then what it
// had completed (its outputs were saved before the run was interrupted).
bool interruptPending();

}  // namespace common
