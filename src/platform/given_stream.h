// A stream on a descriptor the process was given other than the standard ones, for the system's
// OpenGivenStream.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

namespace b64pdf {

// Written and read where it stands, never closed; its failures name `path`.
std::unique_ptr<TStream> GivenFileStream(int number, std::string path);

}  // namespace b64pdf
