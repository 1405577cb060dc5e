// An output that the run created and has not finished goes when a signal ends the process, as
// gzip does: no half-written file stays behind under the final name.
#pragma once

#include "platform/stream.h"

namespace b64pdf {

// Takes SIGINT, SIGTERM and SIGHUP (Windows: Ctrl+C, Ctrl+Break and the console's closing) for
// the process: the unfinished output is removed, then the process ends as the signal would have
// ended it. A signal that the process was started with ignored stays ignored.
void RemoveUnfinishedOutputOnSignals();

// A file-size limit (SIGXFSZ) and a pipe without a reader (SIGPIPE) fail the write that meets
// them, with its message, instead of ending the process silently. Windows has neither signal.
void MakeWriteSignalsFailures();

// While it lives and until Finish, `file` (when not null) is the unfinished output. One at a time.
class TUnfinishedOutput {
  public:
    explicit TUnfinishedOutput(TFileStream* file);
    ~TUnfinishedOutput();
    TUnfinishedOutput(const TUnfinishedOutput&) = delete;
    TUnfinishedOutput& operator=(const TUnfinishedOutput&) = delete;

    // The output is whole: a signal from now on leaves it.
    void Finish();
};

}  // namespace b64pdf
