/*
 * Deletes registered temporary files when the process is interrupted: registerTemporary claims one
 * of sixteen fixed slots for a path, forgetTemporary frees it, and the installed handler deletes
 * every path still held before the process ends. InterruptShield guards a section that an
 * interrupt must not cut, by blocking the handled signals on POSIX or holding the lock the console
 * handler takes first on Windows. interruptPending lets code inside the section see that an
 * interrupt is waiting.
 */
#include "interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <unistd.h>
#endif

namespace common {

namespace {

constexpr int slotCount = 16;
constexpr size_t pathRoom = 4096;

// The path is copied before used is stored with release, and the handler loads used with acquire,
// so it never reads a half-written path.
struct Slot {
    std::atomic<bool> used{false};
    char path[pathRoom];
};

Slot slots[slotCount];

void removeRegistered() {
    for (Slot& slot : slots) {
        if (!slot.used.load(std::memory_order_acquire)) continue;
#ifdef _WIN32
        DeleteFileA(slot.path);
#else
        unlink(slot.path);
#endif
        slot.used.store(false, std::memory_order_release);
    }
}

#ifdef _WIN32

std::recursive_mutex& commitLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::atomic<bool> eventHeld{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
    UINT status = 0;
    switch (event) {
        case CTRL_C_EVENT: status = 130; break;
        case CTRL_BREAK_EVENT: status = 149; break;
        case CTRL_CLOSE_EVENT: status = 129; break;
        default: return FALSE;
    }
    // A commit in progress finishes first; the process then ends here.
    eventHeld.store(true);
    // Console handlers run on their own thread; taking the lock waits for any shield held
    // elsewhere, and eventHeld, set first, lets that shield's code see the interrupt through
    // interruptPending.
    commitLock().lock();
    removeRegistered();
    ExitProcess(status);
    return TRUE;
}

#else

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void onSignal(int number) {
    removeRegistered();
    // The handler was installed to reset itself: the signal, raised again,
    // ends the process with its default action once this handler returns.
    raise(number);
}

#endif

}  // namespace

void installInterruptCleanup() {
    static std::atomic<bool> installed{false};
    // Later calls return at once, so handlers are installed only once.
    if (installed.exchange(true)) return;
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    for (const int number : handledSignals) {
        struct sigaction previous {};
        sigaction(number, nullptr, &previous);
        // A signal that the caller chose to ignore (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // Each handler blocks all four signals while it runs, so a second signal cannot cut into
        // the deleting.
        for (const int other : handledSignals) sigaddset(&action.sa_mask, other);
        sigaction(number, &action, nullptr);
    }
#endif
}

int registerTemporary(const std::string& path) {
    // The path and its terminator must fit in 4096 bytes; -1 means not registered, either too long
    // or all sixteen slots taken.
    if (path.size() >= pathRoom) return -1;
    for (int index = 0; index < slotCount; ++index) {
        Slot& slot = slots[index];
        if (slot.used.load(std::memory_order_acquire)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true, std::memory_order_release);
        return index;
    }
    return -1;
}

void forgetTemporary(int slot) {
    // Out-of-range numbers, -1 included, are ignored, so a failed registerTemporary result can be
    // passed straight here.
    if (slot >= 0 && slot < slotCount) slots[slot].used.store(false, std::memory_order_release);
}

#ifdef _WIN32

InterruptShield::InterruptShield() { commitLock().lock(); }
InterruptShield::~InterruptShield() { commitLock().unlock(); }

bool interruptPending() { return eventHeld.load(); }

#else

namespace {

sigset_t shieldedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : handledSignals) sigaddset(&set, number);
    return set;
}

}  // namespace

InterruptShield::InterruptShield() {
    const sigset_t set = shieldedSet();
    // The old mask is saved and restored by the destructor, so a signal that arrived meanwhile is
    // delivered then and its handler runs after the section.
    sigprocmask(SIG_BLOCK, &set, &previousMask);
}

InterruptShield::~InterruptShield() { sigprocmask(SIG_SETMASK, &previousMask, nullptr); }

bool interruptPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (const int number : handledSignals) {
        if (sigismember(&pending, number) != 1) continue;
        // A blocked signal waits even when it is ignored; then it ends nothing.
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) return true;
    }
    return false;
}

#endif

}  // namespace common
