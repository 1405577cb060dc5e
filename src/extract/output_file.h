// The files an extraction writes. Only a whole document ever stands at an output's path: it is
// written into a file that the run makes, which goes again on any failure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/signals.h"
#include "platform/stream.h"

namespace b64pdf {

// How many clock readings a time-stamped name is tried with before the run gives up.
inline constexpr int kStampedNameAttempts = 100;

// A new file at the time-stamped name beside `sourcePath`. When anything is at that name (a
// file, a link, a directory, a FIFO), it is left alone and the name of the next millisecond is
// tried, up to kStampedNameAttempts readings. Raises EFCreateError (EFileExists when every name
// was taken).
std::unique_ptr<TFileStream> CreateStampedFile(const std::string& sourcePath,
                                               TFilePermissions permissions);

// The path that the time-stamped names of `sourcePath`'s outputs follow: the source itself, or
// with `directory` given, a file of the same name in it ("stdin" for standard input).
std::string StampBase(const std::string& sourcePath, const std::string& directory);

// The directory in which `sourcePath`'s outputs go, as a prefix to their names ("" or ending in
// a delimiter): `directory` when given, else the source's own.
std::string OutputDirectory(const std::string& sourcePath, const std::string& directory);

// How many numbered names a file of a given name is tried with, after the numbers remembered.
inline constexpr unsigned kNumberedNameAttempts = 10000;

// New files under names of their own in one directory; a name that is taken (by anything) gets
// " (2)", " (3)", ... before its ".pdf". Invariant: last_ holds, for names used in this run, the
// last number taken, from which the next document of that name tries, so that many documents of
// one name take no more tries than one; it forgets them all when it grows past a bound (which
// costs only tries).
class NamedFiles {
  public:
    explicit NamedFiles(std::string directory) : directory_(std::move(directory)) {}

    // A new file named `safeName` (see SafeFileName) or a numbered name. Raises EFCreateError
    // (EFileExists when kNumberedNameAttempts numbered names were taken too).
    std::unique_ptr<TFileStream> Create(const std::string& safeName, TFilePermissions permissions);

  private:
    std::string directory_;
    std::unordered_map<std::string, unsigned> last_;
};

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
