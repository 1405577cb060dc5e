// The failure kinds of the program. Every failure that leaves the core is one of these; the front
// ends show Message() to the user.
#pragma once

#include <exception>
#include <string>

namespace b64pdf {

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// The silent failure: front ends show nothing for it.
class EAbort : public Exception {
    using Exception::Exception;
};

class EStreamError : public Exception {
    using Exception::Exception;
};
class EFileStreamError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFOpenError : public EFileStreamError {
    using EFileStreamError::EFileStreamError;
};
class EFCreateError : public EFileStreamError {
    using EFileStreamError::EFileStreamError;
};
// Something is already at the path that a new file was to take.
class EFileExists : public EFCreateError {
    using EFCreateError::EFCreateError;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};

class EHeapException : public Exception {
    using Exception::Exception;
};
class EOutOfMemory : public EHeapException {
  public:
    EOutOfMemory() : EHeapException("Out of memory") {}
};

// The decoded bytes hold no PDF document.
class ENoDocument : public Exception {
    using Exception::Exception;
};

// The failures of an anonymous temporary file name its directory, the place the user can free or
// change (TMPDIR), as a directory.
inline constexpr const char* kTemporaryCreateFailure =
    "Cannot create a file in the temporary directory";
inline constexpr const char* kTemporaryReadFailure = "Cannot read from the temporary directory";
inline constexpr const char* kTemporaryWriteFailure = "Cannot write to the temporary directory";

// "Cannot open file "<full path>". <system text>" and its siblings.
std::string FileErrorMessage(const char* what, const std::string& path, int errorCode);

// The text a front end shows for a failure: the message with a full stop appended unless it is
// empty or its last character is one of " ", "\"", ")" or "." (or any other at or below ".").
std::string DisplayText(const std::string& message);

}  // namespace b64pdf
