// The UI driver: starts B64Pdf.exe and works it as a person would, through the window functions
// only, checking what it shows and what it leaves on disk.
//
//   ui_driver B64PDF_EXE SAMPLE_B64 SAMPLE_PDF WORK_DIR SHOT_DIR RESULT_FILE CLI_EXE VERSION
//
// SAMPLE_B64 decodes to the document SAMPLE_PDF. WORK_DIR is an empty directory. For a screenshot
// the driver leaves NAME.request in SHOT_DIR and waits until the runner around it has saved
// NAME.png and removed the request. RESULT_FILE receives the closing "N passed, N failed" line.
// CLI_EXE is b64pdf-cli.exe of the same build; both programs carry VERSION in their resources, and
// b64pdf-cli.exe shares its source with other readers while it runs.
#include <windows.h>
// DROPFILES; after windows.h
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "large_source.h"
#include "platform/windows/utf16.h"
#include "probe.h"

using b64pdf::WideToUtf8;
using namespace ui;

namespace {

// Control ids of the system's dialogs.
constexpr int kOk = IDOK;
constexpr int kCancel = IDCANCEL;
constexpr int kFileNameCombo = 0x47C;  // cmb13: the file-name box of the explorer-style dialog
constexpr int kBoxText = 0xFFFF;       // the message box's text

int passed = 0, failed = 0;

void Check(bool ok, const std::string& what, const std::wstring& seen = L"") {
    ++(ok ? passed : failed);
    std::string line = (ok ? "ok    " : "FAIL  ") + what;
    if (!ok && !seen.empty()) line += "  (seen: " + WideToUtf8(seen) + ")";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A check that cannot be made here, with the reason.
void Skip(const std::string& what, const std::string& why) {
    std::printf("skip  %s: %s\n", what.c_str(), why.c_str());
    std::fflush(stdout);
}

// A check without which the rest cannot go on.
struct Stop {};
void Require(bool ok, const std::string& what) {
    Check(ok, what);
    if (!ok) throw Stop{};
}

std::wstring RectText(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top);
}

// A program of the build (B64Pdf.exe as the shell starts it for files dropped on its icon),
// started in `directory` with `args`, each quoted, and where given `output` as its standard
// output; ended by force if it still runs when this goes.
class Program {
  public:
    Program(const std::wstring& exe, const std::wstring& directory,
            const std::vector<std::wstring>& args = {}, HANDLE output = nullptr) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (output) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdOutput = output;
        }
        std::wstring commandLine = L"\"" + exe + L"\"";
        for (const auto& arg : args) commandLine += L" \"" + arg + L"\"";
        const std::wstring name = exe.substr(exe.find_last_of(L'\\') + 1);
        Require(::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr,
                                 output ? TRUE : FALSE, 0, nullptr, directory.c_str(), &si, &pi_),
                WideToUtf8(name) + " starts");
    }
    ~Program() {
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(pi_.hProcess, 99);
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return pi_.dwProcessId; }
    HANDLE Handle() const { return pi_.hProcess; }

  private:
    PROCESS_INFORMATION pi_{};
};

// Files dropped on a window of another process, as the shell drops them: a DROPFILES block with
// the wide paths, written into that process's memory and posted with WM_DROPFILES. The block is
// released when this goes.
class Drop {
  public:
    Drop(HANDLE process, const std::vector<std::wstring>& files) : process_(process) {
        std::vector<unsigned char> block(sizeof(DROPFILES));
        DROPFILES header{};
        header.pFiles = sizeof(DROPFILES);
        header.fWide = TRUE;
        std::memcpy(block.data(), &header, sizeof header);
        const auto append = [&block](const wchar_t* text, std::size_t chars) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(text);
            block.insert(block.end(), bytes, bytes + chars * sizeof(wchar_t));
        };
        for (const auto& file : files) append(file.c_str(), file.size() + 1);
        append(L"", 1);  // the list ends with an empty name
        memory_ = ::VirtualAllocEx(process_, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                   PAGE_READWRITE);
        Require(
            memory_ && ::WriteProcessMemory(process_, memory_, block.data(), block.size(), nullptr),
            "the dropped file list is in the program's memory");
    }
    ~Drop() { ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE); }
    Drop(const Drop&) = delete;
    Drop& operator=(const Drop&) = delete;

    void On(HWND window) {
        Require(::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory_), 0),
                "the files are dropped on the window");
    }

  private:
    HANDLE process_;
    void* memory_ = nullptr;
};

// A pipe whose write end a child process inherits; both ends closed when this goes.
class Pipe {
  public:
    Pipe() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        Require(::CreatePipe(&read_, &write_, &inherited, 0) &&
                    ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0),
                "a pipe is made");
    }
    ~Pipe() {
        CloseWriteEnd();
        ::CloseHandle(read_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    HANDLE WriteEnd() const { return write_; }
    // Once the child holds its own copy: the pipe ends when the child's goes.
    void CloseWriteEnd() {
        if (write_) ::CloseHandle(write_);
        write_ = nullptr;
    }
    // Reads up to `count` bytes, waiting for the first; 0 at the end.
    DWORD Read(void* buffer, DWORD count) const {
        DWORD got = 0;
        return ::ReadFile(read_, buffer, count, &got, nullptr) ? got : 0;
    }

  private:
    HANDLE read_ = nullptr, write_ = nullptr;
};

// One string of a program's version resource (U.S. English, Unicode), empty when missing.
std::wstring VersionString(const std::vector<unsigned char>& info, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT chars = 0;
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &chars) || !value) return L"";
    return std::wstring(static_cast<const wchar_t*>(value), chars ? chars - 1 : 0);
}

class Driver {
  public:
    Driver(const std::vector<std::wstring>& args)
        : exe_(args[1]),
          sample_(args[2]),
          expected_(ReadAll(args[3])),
          root_(args[4]),
          dir_(root_ + L"\\Größe документ"),
          shots_(args[5]),
          cli_(args[7]),
          version_(args[8]) {}
    // The large sources go with the run, whatever its end; the rest of work/ stays to be looked at.
    ~Driver() {
        for (const std::wstring* large : {&largeOk_, &largeNone_}) {
            if (!large->empty()) ::DeleteFileW(large->c_str());
        }
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void Run() {
        Require(!expected_.empty(), "the expected document is readable");
        Require(::CreateDirectoryW(dir_.c_str(), nullptr), "the work directory is made");
        source_ = dir_ + L"\\Bericht – März.b64";
        Require(::CopyFileW(sample_.c_str(), source_.c_str(), TRUE), "the source is in place");

        VersionResource(exe_, L"B64Pdf.exe");
        VersionResource(cli_, L"b64pdf-cli.exe");
        {
            // Started elsewhere, so that only the dialog leads to the source's directory.
            Program program(exe_, root_);
            pid_ = program.Id();
            MainWindow();
            ExtractOk();
            ExtractMissing();
            Cancel(L"Cancel", missing_, [](HWND dialog) {
                ::PostMessageW(Descendant(dialog, L"Button", kCancel), BM_CLICK, 0, 0);
            });
            Cancel(L"its close button", missing_,
                   [](HWND dialog) { ::PostMessageW(dialog, WM_CLOSE, 0, 0); });
            ReopenLast();
            MakeLargeSources();
            BusyThroughDialog();
            DropOnWindow(program);
            BusyThroughDrop(program);
            Close(program);
        }
        StartWithFiles();
        BusyAtStart();
        CliSharesItsSource();
    }

  private:
    // The version resource that Explorer's Properties show.
    void VersionResource(const std::wstring& exe, const std::wstring& fileName) {
        const std::string name = WideToUtf8(fileName);
        std::vector<unsigned char> info(::GetFileVersionInfoSizeW(exe.c_str(), nullptr));
        Check(!info.empty() && ::GetFileVersionInfoW(exe.c_str(), 0,
                                                     static_cast<DWORD>(info.size()), info.data()),
              name + " has a version resource");
        if (info.empty()) return;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT size = 0;
        ::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size);
        std::wstring numbers;
        if (fixed) {
            numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                      std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                      std::to_wstring(HIWORD(fixed->dwFileVersionLS));
        }
        Check(fixed && numbers == version_ && fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                  fixed->dwProductVersionLS == fixed->dwFileVersionLS,
              name + "'s file and product version numbers are " + WideToUtf8(version_), numbers);
        for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
            Check(VersionString(info, key) == version_,
                  name + "'s " + WideToUtf8(key) + " is " + WideToUtf8(version_),
                  VersionString(info, key));
        }
        Check(VersionString(info, L"ProductName") == L"b64pdf", name + "'s product is b64pdf",
              VersionString(info, L"ProductName"));
        Check(VersionString(info, L"OriginalFilename") == fileName,
              name + "'s original file name is " + name, VersionString(info, L"OriginalFilename"));
        const std::wstring description = VersionString(info, L"FileDescription");
        Check(description.find(L"PDF") != std::wstring::npos, name + " describes itself",
              description);
    }

    // The main window of the program `pid_`, with its one button.
    void FindMainWindow() {
        Require(WaitFor([&] { return !TopWindows(pid_, L"TForm1").empty(); }),
                "the main window appears");
        main_ = TopWindows(pid_, L"TForm1").front();
        const auto buttons = VisibleDescendants(main_, L"Button");
        Require(buttons.size() == 1, "it holds one button");
        button_ = buttons.front();
    }

    void MainWindow() {
        FindMainWindow();
        Check(TextOf(main_) == L"Form1", "its caption is Form1", TextOf(main_));

        HDC screen = ::GetDC(nullptr);
        const int ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        const auto scaled = [ppi](int pixels) { return ::MulDiv(pixels, ppi, 96); };
        const RECT client = ClientRect(main_);
        Check(client.right == scaled(134) && client.bottom == scaled(51),
              "its client area is 134 by 51 at 96 dpi (screen: " + std::to_string(ppi) + " dpi)",
              RectText(client));
        const LONG style = ::GetWindowLongW(main_, GWL_STYLE);
        const LONG frame =
            WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        Check((style & frame) == frame, "it is sizeable with system menu, minimize and maximize");
        Check(::GetWindow(main_, GW_OWNER) == nullptr, "it is a top-level window without owner");
        const auto images = IconImageSizes(exe_, L"MAINICON");
        Check(images.size() == 1 && images.front() == std::make_pair(32, 32),
              "the program's icon MAINICON is one image of 32 by 32");

        Check(TextOf(button_) == L"Button1", "the button says Button1", TextOf(button_));
        const RECT r = RectInParent(button_);
        Check(r.left == scaled(24) && r.top == scaled(14) && r.right - r.left == scaled(75) &&
                  r.bottom - r.top == scaled(25),
              "the button is at 24,14, 75 by 25", RectText(r));
        Check(::GetWindowLongW(button_, GWL_STYLE) & WS_TABSTOP, "the button is a tab stop");
        Check(WaitFor([&] { return FocusOf(main_) == button_; }), "the button has the focus");
        Screenshot(L"main-window");
    }

    void ExtractOk() {
        HWND dialog = ClickForDialog();
        Check(!::IsWindowEnabled(main_), "the main window is disabled while the dialog is open");
        Check(TextOf(FileNameEdit(dialog)).empty(), "the first dialog starts without a name",
              TextOf(FileNameEdit(dialog)));
        const auto before = FilesIn(dir_);
        Confirm(dialog, source_);
        ExpectOkBox(before);
    }

    // The "ok" box of an extraction of source_ that began when `before` were the files beside
    // it; closes it and checks the new document. With `more`, the next file's box follows.
    void ExpectOkBox(const std::vector<std::wstring>& before, bool more = false) {
        const HWND box = WaitForBox();
        Check(TextOf(box) == L"B64pdf", "the box is captioned B64pdf", TextOf(box));
        const HWND text = Descendant(box, L"Static", kBoxText);
        Check(text && TextOf(text) == L"ok", "it says ok", text ? TextOf(text) : L"");
        Check(!ShowsIcon(box), "it shows no icon");
        Check(VisibleDescendants(box, L"Button").size() == 1, "it has one button");
        Check(!::IsWindowEnabled(main_), "the main window is disabled while the box is open");

        const auto after = FilesIn(dir_);
        Require(after.size() == before.size() + 1, "one new file is beside the source");
        std::wstring output;
        for (const auto& name : after) {
            if (name.size() > 4 && name.substr(name.size() - 4) == L".pdf")
                output = dir_ + L"\\" + name;
        }
        Require(!output.empty(), "the new file is a .pdf");
        Check(!CanOpenAlone(source_), "while the box is open the source cannot be opened");
        Check(HeldAlone(source_),
              "while the box is open another reader of the source meets a sharing violation");
        Check(!CanOpenAlone(output), "while the box is open the output cannot be opened");
        Screenshot(L"ok-box");

        CloseBox(box);
        Check(WaitFor([&] { return CanOpenAlone(source_) && CanOpenAlone(output); }),
              "after the box both files can be opened");
        Check(ReadAll(output) == expected_, "the output is the expected document");
        if (!more) {
            Check(WaitFor([&] { return FocusOf(main_) == button_; }),
                  "the button has the focus again");
        }
        ::DeleteFileW(output.c_str());  // the next "ok" makes its own
    }

    // Two files dropped on the window: each goes through the extraction in turn, with its box,
    // and the dialog then starts at the last one.
    void DropOnWindow(const Program& program) {
        Check(::GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES,
              "the main window takes dropped files");
        const std::wstring missing = dir_ + L"\\weg – gelöscht.b64";
        const auto before = FilesIn(dir_);
        Drop drop(program.Handle(), {missing, source_});
        drop.On(main_);
        missing_ = missing;
        ExpectMissingBox(before, true);
        ExpectOkBox(before);
        Cancel(L"Cancel after the drop", source_, [](HWND dialog) {
            ::PostMessageW(Descendant(dialog, L"Button", kCancel), BM_CLICK, 0, 0);
        });
    }

    // B64Pdf.exe started with two files, as for files dropped on its icon: the window appears,
    // each file goes through the extraction in turn, and the window stays.
    void StartWithFiles() {
        // The first named relative to the program's working directory, as typed in a console.
        const std::wstring relative =
            dir_.substr(root_.size() + 1) + L"\\" + source_.substr(source_.find_last_of(L'\\') + 1);
        missing_ = dir_ + L"\\nicht – vorhanden.b64";
        const auto before = FilesIn(dir_);
        Program program(exe_, root_, {relative, missing_});
        pid_ = program.Id();
        FindMainWindow();
        const HWND box = WaitForBox();
        Check(::IsWindowVisible(main_), "the main window is on the screen before the first box");
        Check(::GetWindow(box, GW_OWNER) == main_, "the first file's box is over the main window");
        Screenshot(L"started-with-files");
        ExpectOkBox(before, true);
        ExpectMissingBox(before);
        Check(TopWindows(pid_, L"TForm1").size() == 1 && ::IsWindowVisible(main_),
              "the main window stays open");
        Cancel(L"Cancel after the start", missing_, [](HWND dialog) {
            ::PostMessageW(Descendant(dialog, L"Button", kCancel), BM_CLICK, 0, 0);
        });
        Close(program);
    }

    void ExtractMissing() {
        const auto before = FilesIn(dir_);
        HWND dialog = ClickForDialog();
        StartsAtLastPath(dialog, source_);
        missing_ = dir_ + L"\\fehlt – nie da.b64";
        Confirm(dialog, missing_);
        ExpectMissingBox(before);
    }

    // The box for a source that does not exist; closes it. With `more`, the next file's box
    // follows.
    void ExpectMissingBox(const std::vector<std::wstring>& before, bool more = false) {
        const HWND box = WaitForBox();
        Check(TextOf(box) == L"B64pdf", "the failure box is captioned B64pdf", TextOf(box));
        const HWND text = Descendant(box, L"Static", kBoxText);
        const std::wstring expected =
            L"Cannot open file \"" + missing_ + L"\". " + SystemText(ERROR_FILE_NOT_FOUND) + L".";
        Check(text && TextOf(text) == expected, "it says " + WideToUtf8(expected),
              text ? TextOf(text) : L"");
        Check(ShowsIcon(box), "it shows the error icon");
        Check(FilesIn(dir_) == before, "no file is created");
        Screenshot(L"failure-box");
        CloseBox(box);
        if (more) return;
        Check(WaitFor([&] { return ::IsWindowEnabled(main_) && FocusOf(main_) == button_; }),
              "the window works again");
    }

    // Sources that take a while to extract, in a directory of their own: one whose document is
    // the sample with 160 MiB of comment lines before its last trailer, and one of 48 MiB of
    // comment lines without a document, which is read twice before it fails.
    void MakeLargeSources() {
        largeDir_ = root_ + L"\\groß";
        Require(::CreateDirectoryW(largeDir_.c_str(), nullptr),
                "the directory of large sources is made");
        // The last "startxref" section again after the padding: the readers' way in stays valid.
        const std::string marker = "startxref";
        const auto at =
            std::find_end(expected_.begin(), expected_.end(), marker.begin(), marker.end());
        const std::vector<unsigned char> tail(at, expected_.end());
        Require(at != expected_.end(), "the sample ends in a startxref section");
        largeOk_ = largeDir_ + L"\\lang – gut.b64";
        largeSize_ = WriteLargeSource(largeOk_, expected_, 160ull << 20, tail);
        Require(largeSize_ > 0, "the large source with a document is written");
        largeNone_ = largeDir_ + L"\\lang – leer.b64";
        Require(WriteLargeSource(largeNone_, {}, 48ull << 20, {}) > 0,
                "the large source without a document is written");
        sharedCursors_ = SharedSystemCursors();
        if (!sharedCursors_) {
            Skip("the busy cursor is the system's wait cursor, the normal one its arrow",
                 "under Wine every process loads the system's cursors as handles of its own, and "
                 "another process's cursor cannot be looked into (GetIconInfo fails on it); the "
                 "busy cursor is told from the normal one only");
        }
    }

    // The cursor the idle program shows with the mouse over `window`: the normal one. On Windows
    // that is the system's arrow.
    HCURSOR NormalCursorOver(HWND window, const std::string& when) {
        PointAt(window);
        Settle(window);
        const HCURSOR normal = ShownCursor();
        Require(normal != nullptr, "a cursor shows over the idle program " + when);
        if (sharedCursors_) {
            Check(normal == ::LoadCursorW(nullptr, IDC_ARROW),
                  "the idle program shows the arrow " + when);
        }
        return normal;
    }

    // The wait cursor on Windows; under Wine any cursor but the normal one.
    bool IsBusy(HCURSOR cursor, HCURSOR normal) const {
        if (sharedCursors_) return cursor == ::LoadCursorW(nullptr, IDC_WAIT);
        return cursor && cursor != normal;
    }

    // Watches the cursor while a large source is extracted, with the mouse over the main window,
    // until the box comes; returns the box once it has shown the normal cursor.
    HWND BusyUntilBox(HCURSOR normal, const std::string& route) {
        int looks = 0, busy = 0;
        HWND box = nullptr;
        Require(WaitFor(
                    [&] {
                        ++looks;
                        if (IsBusy(ShownCursor(), normal)) ++busy;
                        return (box = OwnedDialog(pid_, main_)) != nullptr;
                    },
                    120s, 5ms),
                "the extraction of a large source from " + route + " ends with a box");
        const HCURSOR atBox = ShownCursor();
        std::printf("      busy at %d of %d looks before the box\n", busy, looks);
        Check(busy > 0,
              "the busy cursor shows while the large source from " + route + " is extracted");
        Check(atBox == normal, "the box after " + route + " comes with the normal cursor");
        return box;
    }

    void NormalAfterBox(HCURSOR normal, const std::string& route) {
        Check(WaitFor([&] { return ShownCursor() == normal; }),
              "after the box of " + route + " the normal cursor is back");
        Settle(main_);
        Check(ShownCursor() == normal, "it stays once the program is idle");
    }

    // The "ok" of the large source's extraction, begun when `before` were the files beside it:
    // busy until the box, the normal cursor with it and after it, the document written.
    void ExpectBusyOk(HCURSOR normal, const std::string& route,
                      const std::vector<std::wstring>& before) {
        const HWND box = BusyUntilBox(normal, route);
        const HWND text = Descendant(box, L"Static", kBoxText);
        Check(text && TextOf(text) == L"ok", "it says ok", text ? TextOf(text) : L"");
        CloseBox(box);
        NormalAfterBox(normal, route);

        std::wstring output;
        for (const auto& name : FilesIn(largeDir_)) {
            if (std::find(before.begin(), before.end(), name) == before.end())
                output = largeDir_ + L"\\" + name;
        }
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const bool found =
            !output.empty() && ::GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &data);
        const std::uint64_t size =
            found ? std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow : 0;
        Check(size == largeSize_, "the large document is written whole", std::to_wstring(size));
        if (!output.empty()) ::DeleteFileW(output.c_str());
    }

    // Moves a window of the program clear of the main window, where the mouse waits.
    void MoveBelowMain(HWND window) const {
        RECT frame{};
        ::GetWindowRect(main_, &frame);
        ::SetWindowPos(window, nullptr, frame.left, frame.bottom + 8, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void BusyThroughDialog() {
        const HCURSOR normal = NormalCursorOver(main_, "before the dialog");
        const auto before = FilesIn(largeDir_);
        HWND dialog = ClickForDialog();
        MoveBelowMain(dialog);
        Confirm(dialog, largeOk_);
        ExpectBusyOk(normal, "the dialog", before);
    }

    void BusyThroughDrop(const Program& program) {
        const HCURSOR normal = NormalCursorOver(main_, "before the drop");
        Drop drop(program.Handle(), {largeNone_});
        drop.On(main_);
        const HWND box = BusyUntilBox(normal, "a drop");
        const HWND text = Descendant(box, L"Static", kBoxText);
        const std::wstring expected = L"No PDF document found in \"" + largeNone_ + L"\"";
        Check(text && TextOf(text) == expected, "it says " + WideToUtf8(expected),
              text ? TextOf(text) : L"");
        CloseBox(box);
        NormalAfterBox(normal, "a drop");
    }

    // Started with the sample and the large source: the normal cursor is learnt over the
    // sample's box, the mouse then waits over the main window for the large one.
    void BusyAtStart() {
        const auto before = FilesIn(largeDir_);
        Program program(exe_, root_, {source_, largeOk_});
        pid_ = program.Id();
        FindMainWindow();
        const HWND first = WaitForBox();
        MoveBelowMain(first);
        const HCURSOR normal = NormalCursorOver(first, "over the first box");
        PointAt(main_);
        CloseBox(first);
        ExpectBusyOk(normal, "a file given at start", before);
        Close(program);
    }

    // b64pdf-cli.exe writing the large document into a pipe that is not read yet waits there,
    // its source open: others may read the source meanwhile, yet nobody may have it alone.
    void CliSharesItsSource() {
        Pipe pipe;
        Program cli(cli_, root_, {L"-q", L"-o", L"-", largeOk_}, pipe.WriteEnd());
        pipe.CloseWriteEnd();
        unsigned char buffer[65536];
        std::uint64_t written = pipe.Read(buffer, 1);
        Require(written == 1, "b64pdf-cli begins to write the large document");
        Check(!CanOpenAlone(largeOk_), "while b64pdf-cli writes, its source is held");
        Check(CanOpenToRead(largeOk_), "while b64pdf-cli writes, another reader opens its source");
        for (DWORD got; (got = pipe.Read(buffer, sizeof buffer)) > 0;) written += got;
        Check(written == largeSize_, "b64pdf-cli writes the large document whole",
              std::to_wstring(written));
        Require(::WaitForSingleObject(cli.Handle(), 60000) == WAIT_OBJECT_0, "b64pdf-cli ends");
        DWORD code = 99;
        ::GetExitCodeProcess(cli.Handle(), &code);
        Check(code == 0, "its exit status is 0", std::to_wstring(code));
    }

    // Opens the dialog, which starts at `last`, and dismisses it.
    template <class Dismiss>
    void Cancel(const std::wstring& how, const std::wstring& last, Dismiss dismiss) {
        const auto before = FilesIn(dir_);
        HWND dialog = ClickForDialog();
        StartsAtLastPath(dialog, last);
        dismiss(dialog);
        Require(WaitFor([&] { return !::IsWindow(dialog); }),
                "the dialog closes by " + WideToUtf8(how));
        // Nothing is to come: give a box the time it would take to appear.
        Check(!WaitFor([&] { return OwnedDialog(pid_, main_) != nullptr; }, 1500ms),
              "no box is shown");
        Check(FilesIn(dir_) == before, "no file is created");
        Check(WaitFor([&] { return ::IsWindowEnabled(main_) && FocusOf(main_) == button_; }),
              "the window is idle again");
    }

    // Open at once takes the path chosen last, kept through the cancelled runs.
    void ReopenLast() {
        const auto before = FilesIn(dir_);
        HWND dialog = ClickForDialog();
        StartsAtLastPath(dialog, missing_);
        Confirm(dialog, L"");
        ExpectMissingBox(before);
    }

    void Close(const Program& program) {
        ::PostMessageW(main_, WM_CLOSE, 0, 0);
        Require(::WaitForSingleObject(program.Handle(), 10000) == WAIT_OBJECT_0,
                "closing the main window ends the program");
        DWORD code = 99;
        ::GetExitCodeProcess(program.Handle(), &code);
        Check(code == 0, "its exit code is 0", std::to_wstring(code));
    }

    // Clicks Button1 and returns the open dialog it brings.
    HWND ClickForDialog() {
        ::PostMessageW(button_, BM_CLICK, 0, 0);
        HWND dialog = nullptr;
        Require(WaitFor([&] { return (dialog = OwnedDialog(pid_, main_)) != nullptr; }),
                "a click on the button opens the open dialog");
        Require(WaitFor([&] { return FileNameEdit(dialog) != nullptr; }),
                "the dialog has its file-name box");
        return dialog;
    }

    // The dialog opens in the directory of `path` with its name in the file-name box.
    static void StartsAtLastPath(HWND dialog, const std::wstring& path) {
        const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        const std::wstring shown = TextOf(FileNameEdit(dialog));
        Check(shown == name, "the dialog starts at the path chosen last", shown);
    }

    static HWND FileNameEdit(HWND dialog) {
        const HWND combo = Descendant(dialog, L"ComboBoxEx32", kFileNameCombo);
        return combo ? Descendant(combo, L"Edit") : nullptr;
    }

    // Types `path` as the file name, unless it is empty, and presses Open.
    static void Confirm(HWND dialog, const std::wstring& path) {
        if (!path.empty())
            ::SendMessageW(FileNameEdit(dialog), WM_SETTEXT, 0,
                           reinterpret_cast<LPARAM>(path.c_str()));
        ::PostMessageW(Descendant(dialog, L"Button", kOk), BM_CLICK, 0, 0);
        Require(WaitFor([&] { return !::IsWindow(dialog); }), "the dialog takes the name");
    }

    HWND WaitForBox() {
        HWND box = nullptr;
        Require(WaitFor([&] { return (box = OwnedDialog(pid_, main_)) != nullptr; }),
                "a box appears over the main window");
        return box;
    }

    static void CloseBox(HWND box) {
        ::PostMessageW(Descendant(box, L"Button", kOk), BM_CLICK, 0, 0);
        Require(WaitFor([&] { return !::IsWindow(box); }), "OK closes the box");
    }

    void Screenshot(const std::wstring& name) {
        const std::wstring request = shots_ + L"\\" + name + L".request";
        const HANDLE h = ::CreateFileW(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        ::CloseHandle(h);
        const bool taken = WaitFor(
            [&] { return ::GetFileAttributesW(request.c_str()) == INVALID_FILE_ATTRIBUTES; });
        std::printf("%s %s.png\n", taken ? "screenshot" : "no screenshot",
                    WideToUtf8(name).c_str());
    }

    std::wstring exe_, sample_;
    std::vector<unsigned char> expected_;
    std::wstring root_, dir_, shots_, cli_, version_, source_, missing_;
    std::wstring largeDir_, largeOk_, largeNone_;
    std::uint64_t largeSize_ = 0;
    bool sharedCursors_ = true;
    DWORD pid_ = 0;
    HWND main_ = nullptr, button_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 9) {
        std::fprintf(stderr,
                     "usage: ui_driver B64PDF_EXE SAMPLE_B64 SAMPLE_PDF WORK_DIR SHOT_DIR "
                     "RESULT_FILE CLI_EXE VERSION\n");
        return 2;
    }
    const std::vector<std::wstring> args(argv, argv + argc);
    try {
        Driver(args).Run();
    } catch (const Stop&) {
        std::printf("stopped at the first failure that the rest depends on\n");
    }
    const std::string summary =
        std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    std::printf("%s\n", summary.c_str());
    if (FILE* result = _wfopen(args[6].c_str(), L"wb")) {
        std::fprintf(result, "%s\n", summary.c_str());
        std::fclose(result);
    }
    return failed == 0 ? 0 : 1;
}
