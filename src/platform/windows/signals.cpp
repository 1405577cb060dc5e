#include "platform/signals.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/file_handle.h"

namespace b64pdf {

namespace {

std::atomic<HANDLE> gUnfinished{INVALID_HANDLE_VALUE};

// Runs on a thread of its own. The file is marked through its handle and goes when the process
// ends; FALSE hands the event on to the default handler, which ends the process.
BOOL WINAPI OnConsoleEvent(DWORD) {
    const HANDLE h = gUnfinished.exchange(INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO info{};
        info.DeleteFile = TRUE;
        ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info);
    }
    return FALSE;
}

}  // namespace

void RemoveUnfinishedOutputOnSignals() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void MakeWriteSignalsFailures() {}

TUnfinishedOutput::TUnfinishedOutput(TFileStream* file) {
    if (file != nullptr) gUnfinished.store(file->SystemHandle().h);
}

TUnfinishedOutput::~TUnfinishedOutput() {
    Finish();
}

void TUnfinishedOutput::Finish() {
    gUnfinished.store(INVALID_HANDLE_VALUE);
}

}  // namespace b64pdf
