// The name of the file that an extraction writes.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace b64pdf {

// The source path less its extension, then "_hh_nn_ss_zzz_" from the clock reading, then ".pdf".
// The platform's delimiters end directory parts; "." begins an extension.
std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock);

// The same with the directory delimiters given: "\\:" for Windows paths, "/" for POSIX ones.
std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               std::string_view delimiters);

}  // namespace b64pdf
