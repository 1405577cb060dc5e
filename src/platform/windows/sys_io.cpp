/*
 * Carries out single reads, writes and seeks on Windows handles, which travel through the program
 * as integers and are cast back here. Each transfer is capped, so a caller with more to move has
 * to loop on the count returned. Failures come back as values: an error code beside a count of 0,
 * or -1 from a seek.
 */
#include "platform/sys_io.h"

#include <windows.h>

#include "platform/windows/file_handle.h"

namespace b64pdf {

namespace {

// ReadFile and WriteFile move at most 4 GiB - 1 a call; keep well under it.
constexpr DWORD kMaxTransfer = 1u << 30;

HANDLE Win(TSysHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A request for 3 GiB asks for 1 GiB, and the caller sees a short transfer.
DWORD Ask(std::size_t count) {
    return count > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(count);
}

}  // namespace

TSysTransfer SysRead(TSysHandle handle, void* buffer, std::size_t count) {
    DWORD got = 0;
    if (::ReadFile(Win(handle), buffer, Ask(count), &got, nullptr)) return {got, 0};
    const DWORD error = ::GetLastError();
    // A pipe whose writer has closed reports an error here, not a read of 0 bytes; both mean the
    // end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, static_cast<int>(error)};
}

TSysTransfer SysReadAt(TSysHandle handle, void* buffer, std::size_t count, std::int64_t offset) {
    OVERLAPPED at{};
    // The offset goes in as two halves: 5 GiB (0x140000000) gives Offset 0x40000000 and OffsetHigh
    // 1. On a handle opened for synchronous use the read also moves the handle's position.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (::ReadFile(Win(handle), buffer, Ask(count), &got, &at)) return {got, 0};
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, static_cast<int>(error)};
}

// The count must be above 0, as an empty write would come back as a full disk.
TSysTransfer SysWrite(TSysHandle handle, const void* buffer, std::size_t count) {
    DWORD put = 0;
    if (!::WriteFile(Win(handle), buffer, Ask(count), &put, nullptr))
        return {0, static_cast<int>(::GetLastError())};
    // A write that succeeds yet stores nothing leaves no error code of its own: what GetLastError
    // holds then is an earlier call's.
    if (put == 0) return {0, ERROR_DISK_FULL};
    return {put, 0};
}

std::int64_t SysSeek(TSysHandle handle, std::int64_t offset, SeekOrigin origin) {
    const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN
                         : origin == SeekOrigin::End ? FILE_END
                                                     : FILE_CURRENT;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER result{};
    if (!::SetFilePointerEx(Win(handle), distance, &result, method)) return -1;
    return result.QuadPart;
}

bool SysIsFile(TSysHandle handle) {
    return ::GetFileType(Win(handle)) == FILE_TYPE_DISK;
}

bool SysWaitsForReader(TSysHandle handle) {
    const DWORD type = ::GetFileType(Win(handle));
    DWORD mode = 0;
    // GetConsoleMode tells a console from other character devices, such as NUL, which take bytes
    // without waiting.
    return type == FILE_TYPE_PIPE ||
           (type == FILE_TYPE_CHAR && ::GetConsoleMode(Win(handle), &mode) != 0);
}

int SysNoPositionError() {
    return ERROR_INVALID_FUNCTION;
}

// Any number but 0 and 1 gives standard error.
TSysHandle SysGivenHandle(int number) {
    const DWORD which = number == 0   ? STD_INPUT_HANDLE
                        : number == 1 ? STD_OUTPUT_HANDLE
                                      : STD_ERROR_HANDLE;
    return reinterpret_cast<TSysHandle>(::GetStdHandle(which));
}

TSysHandle SysHandleOf(const TFileStream& stream) {
    return reinterpret_cast<TSysHandle>(stream.SystemHandle().h);
}

}  // namespace b64pdf
