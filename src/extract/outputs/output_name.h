// The names of the files that a run makes, by one rule: a document is written under a hidden
// name beside its final one and takes the first free name of its kind only once it is whole,
// never replacing anything that stands there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "extract/outputs/safe_name.h"
#include "platform/clock.h"
#include "platform/stream.h"

namespace b64pdf {

// The source path less its extension, then "_hh_nn_ss_zzz_" from the clock reading, then the
// serial number from 2 on, then ".pdf". The platform's delimiters end directory parts; "."
// begins an extension. The base name is cut at a character boundary where the name would be
// longer than kMaxNameLength.
std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               unsigned serial = 1);

// The same with the directory delimiters given: "\\:" for Windows paths, "/" for POSIX ones.
std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               std::string_view delimiters, unsigned serial = 1);

// The path that the time-stamped names of `sourcePath`'s outputs follow: the source itself, or
// with `directory` given, a file of the same name in it ("stdin" for standard input).
std::string StampBase(const std::string& sourcePath, const std::string& directory);

// The directory in which `sourcePath`'s outputs go, as a prefix to their names ("" or ending in
// a delimiter): `directory` when given, else the source's own.
std::string OutputDirectory(const std::string& sourcePath, const std::string& directory);

// A new file in the directory of `path` under a hidden name, ".NAME.b64pdf-XXXXXX" with NAME
// the name of `path` (cut to fit) and six random letters or digits: no one takes it for a
// finished document. Its failures name `shown`. Raises EFCreateError.
std::unique_ptr<TFileStream> CreateSideFile(const std::string& path, const std::string& shown,
                                            TFilePermissions permissions);

// How many clock readings a time-stamped name is tried with before the run gives up.
inline constexpr int kStampedNameAttempts = 100;

// The names a run has given, for the whole run. Each call moves a whole document's hidden file
// (see CreateSideFile) to the first free name of its kind; a name taken by anything (a file, a
// link, a directory, another run's output) is left alone and the next one is tried. Raises
// EFCreateError (EFileExists when every name tried was taken). Invariant: last_ holds, for the
// sender's names given in this run, the number last taken, after which the next one of that
// name tries, so that many documents of one name take no more tries than one.
class OutputNames {
  public:
    // The time-stamped name of `stampBase` for `clock` with `serial`, else those of the
    // following clock readings, up to kStampedNameAttempts; `clock` becomes the reading taken.
    void TakeStamped(TFileStream& file, const std::string& stampBase, TSystemTime& clock,
                     unsigned serial);
    // `safeName` (see SafeFileName) in `directory` (a prefix, as OutputDirectory gives), else
    // the numbered names after it (see NumberedName).
    void TakeNumbered(TFileStream& file, const std::string& directory, const std::string& safeName);

  private:
    std::unordered_map<std::string, unsigned> last_;
};

}  // namespace b64pdf
