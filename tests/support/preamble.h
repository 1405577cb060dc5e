// What the tests of runs, files and outputs begin with: the headers they all use, the names of
// the test support they all take, and a run's message callback that shows nothing.
#pragma once

#include <filesystem>
#include <string>

#include "extract/extract.h"
#include "platform/errors.h"
#include "platform/path.h"
#include "platform/sys_error.h"
#include "support/file_checks.h"
#include "support/fixtures.h"

namespace b64pdf {

namespace test {
// The tests have no window: a message for one goes nowhere.
inline const ShowMessageFn kNoBox = [](const std::string&) {};
}  // namespace test

namespace fs = std::filesystem;
using test::Bytes;
using test::FailureOf;
using test::kNoBox;
using test::MakeFileLink;
using test::TempDir;
using test::ToBytes;
using test::Utf8;
using test::WriteEncoded;

}  // namespace b64pdf
