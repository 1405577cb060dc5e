#include "platform/signals.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/file_handle.h"

namespace b64pdf {

namespace {

// What the handler needs, set up before it is published: the descriptor and the path's bytes.
struct Unfinished {
    int fd;
    const char* path;
};

std::atomic<const Unfinished*> gUnfinished{nullptr};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: the file goes if its name still names it, then the signal is
// raised again with its default action, which ends the process once the handler returns.
void OnSignal(int signal) {
    if (const Unfinished* u = gUnfinished.exchange(nullptr)) {
        struct stat held {
        }, named{};
        if (::fstat(u->fd, &held) == 0 && ::lstat(u->path, &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlink(u->path);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

void RemoveUnfinishedOutputOnSignals() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

void MakeWriteSignalsFailures() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

namespace {
// The one entry that TUnfinishedOutput publishes; it outlives every handler call that reads it,
// since the handler takes it with an exchange before the object can withdraw it.
Unfinished gEntry{};
}  // namespace

TUnfinishedOutput::TUnfinishedOutput(TFileStream* file) {
    if (file == nullptr) return;
    gEntry = {file->SystemHandle().fd, file->FileName().c_str()};
    gUnfinished.store(&gEntry);
}

TUnfinishedOutput::~TUnfinishedOutput() {
    Finish();
}

void TUnfinishedOutput::Finish() {
    gUnfinished.store(nullptr);
}

}  // namespace b64pdf
