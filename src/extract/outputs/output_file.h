// The files an extraction writes. Only a whole document ever stands at an output's path: it is
// written into a file that the run makes, which goes again on any failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/signals.h"
#include "platform/stream.h"

namespace b64pdf {

// One output being written: a file the run made, or a stream written straight (a device, a
// FIFO, a terminal, standard output). Invariant: until Commit, the file the run made is the only
// file it has written, and a failure (the destructor) or a signal removes it; a path it is to
// replace is held as it was.
class TOutput {
  public:
    // Straight into `stream`, which the caller holds.
    explicit TOutput(TStream& stream);
    // Into `stream`, owned.
    explicit TOutput(std::unique_ptr<TStream> stream);
    // Into the new file `file`, moved over `target` at Commit (left where it is when `target` is
    // empty). `held`, the file at `target`, is kept until then.
    TOutput(std::unique_ptr<TFileStream> file, std::string target,
            std::unique_ptr<TFileStream> held = nullptr);
    // Gives a whole document's file its name (see OutputNames) without replacing anything.
    using NameFn = std::function<void(TFileStream&)>;
    // Into the new hidden file `file` (see CreateSideFile), which `name` names at Commit.
    TOutput(std::unique_ptr<TFileStream> file, NameFn name);
    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    TStream& Stream() { return *stream_; }
    // The path of the file that stays once committed; empty for a stream written straight.
    std::string Path() const;
    // The document is whole: the file made is flushed to its disk and takes its path. Raises
    // EWriteError or EFCreateError, and the output is then removed as on any failure.
    void Commit();

  private:
    std::unique_ptr<TStream> owned_;
    std::unique_ptr<TFileStream> held_;
    std::unique_ptr<TFileStream> file_;
    std::string target_;
    NameFn name_;
    TStream* stream_;
    std::optional<TUnfinishedOutput> unfinished_;
    bool committed_ = false;
};

// The output for a path that the user named. A handle the process was given (standard output
// and the other descriptors by name, the Windows console) is written where it stands, and so is
// a device, a FIFO or a terminal: never cut back. Otherwise (a regular file, or nothing there
// yet) a new file in the directory of the file that `path` leads to (links followed, also to a
// target not there yet) replaces that file at Commit, with its owner, group and permission bits
// where it is there and else `permissions`; the file there is held exclusively until then. Other
// hard links to it keep its old bytes. `path` naming the source file `sourcePath` fails. Raises
// EFCreateError naming `path`.
std::unique_ptr<TOutput> OpenOutputAt(const std::string& path, TFilePermissions permissions,
                                      const std::string& sourcePath);

}  // namespace b64pdf
