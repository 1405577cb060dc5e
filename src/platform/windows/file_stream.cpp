#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/errors.h"
#include "platform/path.h"
#include "platform/sys_io.h"
#include "platform/windows/file_handle.h"
#include "platform/windows/utf16.h"

namespace b64pdf {

namespace {

bool MarkForDeletion(HANDLE h) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Whether a failed CREATE_NEW found something at the path: a file, a link or a directory.
bool FoundSomething(const std::wstring& path, DWORD error) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    return error == ERROR_ACCESS_DENIED &&
           ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode, TFilePermissions,
                         std::string shownName)
    : path_(path),
      shownName_(shownName.empty() ? path : std::move(shownName)),
      handle_(std::make_unique<Handle>()) {
    const std::wstring wide = Utf8ToWide(path);
    // The share mode is the lock: readers share with readers, a reader alone and a writer with
    // nobody. A device ignores it.
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (mode == Mode::OpenReadAlone) share = 0;
    if (mode == Mode::OpenWrite) access = GENERIC_WRITE, share = 0;
    if (mode == Mode::CreateNew) {
        // DELETE access, to remove or move the file through its handle. A reparse point at the
        // name is opened as itself, never followed.
        access = GENERIC_READ | GENERIC_WRITE | DELETE, share = 0, disposition = CREATE_NEW;
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    handle_->h = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle_->h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (mode == Mode::OpenRead || mode == Mode::OpenReadAlone)
            throw EFOpenError(
                FileErrorMessage("Cannot open file", shownName_, static_cast<int>(error)));
        if (mode == Mode::CreateNew && FoundSomething(wide, error))
            throw EFileExists(FileErrorMessage("Cannot create file", shownName_,
                                               static_cast<int>(ERROR_FILE_EXISTS)));
        throw EFCreateError(
            FileErrorMessage("Cannot create file", shownName_, static_cast<int>(error)));
    }
    handle_->disk = SysIsFile(reinterpret_cast<TSysHandle>(handle_->h));
    created_ = mode == Mode::CreateNew;
}

TFileStream::TFileStream(std::string directory, std::unique_ptr<Handle> handle)
    : path_(std::move(directory)),
      shownName_(path_),
      readFailure_(kTemporaryReadFailure),
      writeFailure_(kTemporaryWriteFailure),
      handle_(std::move(handle)) {}

TFileStream::~TFileStream() = default;

std::unique_ptr<TFileStream> TFileStream::CreateTemporary() {
    std::vector<wchar_t> directory(MAX_PATH + 1);
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(directory.size()), directory.data());
    const std::wstring dir(directory.data(), n > 0 && n < directory.size() ? n : 0);
    std::vector<wchar_t> name(MAX_PATH + 1);
    auto handle = std::make_unique<Handle>();
    DWORD error = ERROR_SUCCESS;
    if (::GetTempFileNameW(dir.c_str(), L"b64", 0, name.data()) == 0) {
        error = ::GetLastError();
    } else {
        // Gone when closed, and kept in the cache rather than written out where it can be.
        handle->h = ::CreateFileW(name.data(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle->h == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            ::DeleteFileW(name.data());
        }
    }
    const std::string dirUtf8 = WideToUtf8(dir);
    if (handle->h == INVALID_HANDLE_VALUE)
        throw EFCreateError(
            FileErrorMessage(kTemporaryCreateFailure, dirUtf8, static_cast<int>(error)));
    handle->disk = true;
    return std::unique_ptr<TFileStream>(new TFileStream(dirUtf8, std::move(handle)));
}

void TFileStream::SetSize(std::int64_t size) {
    const std::int64_t position = Position();
    Seek(size, SeekOrigin::Begin);
    if (!::SetEndOfFile(handle_->h))
        throw EWriteError(
            FileErrorMessage(writeFailure_, shownName_, static_cast<int>(::GetLastError())));
    Seek(position < size ? position : size, SeekOrigin::Begin);
}

bool TFileStream::CanCutBack() {
    return handle_->disk;
}

bool TFileStream::CanSeek() {
    return handle_->disk;
}

bool TFileStream::ReadsInParallel() {
    return handle_->disk;
}

bool TFileStream::OnDisk() const {
    return handle_->disk;
}

TFilePermissions TFileStream::Permissions() const {
    return {};
}

bool TFileStream::RemoveWhileHeld() {
    // Only a file this stream created was opened with DELETE access; it goes at the close.
    return created_ && MarkForDeletion(handle_->h);
}

void TFileStream::Flush() {
    if (handle_->disk && !::FlushFileBuffers(handle_->h))
        throw EWriteError(
            FileErrorMessage(writeFailure_, shownName_, static_cast<int>(::GetLastError())));
}

void TFileStream::TakeAccessOf(const TFileStream&) noexcept {}

namespace {

// Renames the file open at `h` (with DELETE access) to `target`, replacing what is there when
// `replace`; the system's reason when it cannot.
DWORD RenameHeld(HANDLE h, const std::string& target, bool replace) {
    const std::wstring wide = Utf8ToWide(ExpandFileName(target));
    // FILE_RENAME_INFO ends in the new name's characters.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    std::copy(wide.begin(), wide.end(), info->FileName);
    info->FileName[wide.size()] = L'\0';
    if (::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return !replace && FoundSomething(wide, error) ? ERROR_FILE_EXISTS : error;
}

}  // namespace

void TFileStream::MoveOver(const std::string& target) {
    const DWORD error =
        created_ ? RenameHeld(handle_->h, target, true) : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    if (error != ERROR_SUCCESS)
        throw EFCreateError(
            FileErrorMessage("Cannot create file", target, static_cast<int>(error)));
    path_ = target;
    shownName_ = target;
    created_ = false;
}

void TFileStream::MoveToNew(const std::string& target) {
    // The handle stays open and shared with nobody: the file keeps its lock under its new name.
    const DWORD error =
        created_ ? RenameHeld(handle_->h, target, false) : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    const std::string message = FileErrorMessage("Cannot create file", target, static_cast<int>(error));
    if (error == ERROR_FILE_EXISTS) throw EFileExists(message);
    if (error != ERROR_SUCCESS) throw EFCreateError(message);
    path_ = target;
    shownName_ = target;
    created_ = false;
}

namespace {

// Whether `path` is one of the console's own names, bare or in the device namespace.
bool NamesConsole(const std::string& path) {
    std::string name = path;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    for (const char* console : {"CON", "CONOUT$", "\\\\.\\CON", "\\\\.\\CONOUT$"})
        if (name == console) return true;
    return false;
}

}  // namespace

std::unique_ptr<TStream> OpenGivenStream(const std::string& path) {
    if (!NamesConsole(path)) return nullptr;
    return std::make_unique<TFileStream>("CONOUT$", TFileStream::Mode::OpenWrite,
                                         TFilePermissions{}, path);
}

}  // namespace b64pdf
