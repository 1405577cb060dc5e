// The standard streams on Windows, in this process: standard output on a pipe (written, not cut
// back, its failures named), a write that stores nothing, and standard input as a source.
// b64pdf-cli's own process is tested on POSIX in cli_process_test.cpp.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "support/preamble.h"

namespace b64pdf {
namespace {

// An anonymous pipe put in the place of a standard handle for the test's length.
class PipedStandardHandle {
  public:
    explicit PipedStandardHandle(DWORD which) : which_(which), saved_(::GetStdHandle(which)) {
        EXPECT_TRUE(::CreatePipe(&read_, &write_, nullptr, 1 << 16));
        ::SetStdHandle(which_, which_ == STD_INPUT_HANDLE ? read_ : write_);
    }
    ~PipedStandardHandle() {
        ::SetStdHandle(which_, saved_);
        CloseRead();
        CloseWrite();
    }
    HANDLE ReadEnd() const { return read_; }
    HANDLE WriteEnd() const { return write_; }
    void CloseRead() { Close(read_); }
    void CloseWrite() { Close(write_); }

  private:
    static void Close(HANDLE& h) {
        if (h != nullptr) ::CloseHandle(h);
        h = nullptr;
    }
    DWORD which_;
    HANDLE saved_;
    HANDLE read_ = nullptr, write_ = nullptr;
};

// "done", or the message of the failure that `f` raised.
std::string Outcome(const std::function<void()>& f) {
    try {
        f();
        return "done";
    } catch (const Exception& e) {
        return e.Message();
    }
}

std::string ReadAll(HANDLE h) {
    std::string all;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
    return all;
}

TEST(StandardStreams, TheDocumentGoesToAPipeAtStandardOutput) {
    TempDir dir;
    const Bytes document = test::MakeDocument(200 << 10, 31);
    test::WriteEncoded(dir / "scan.eml", document);
    PipedStandardHandle out(STD_OUTPUT_HANDLE);
    std::string got;
    std::thread reader([&] { got = ReadAll(out.ReadEnd()); });
    const auto stream = StandardOutputStream();
    EXPECT_FALSE(stream->CanCutBack());
    EXPECT_TRUE(stream->WaitsForReader());
    const std::string failure = Outcome(
        [&] { ExtractDocumentTo(Utf8(dir / "scan.eml"), *stream, [](const std::string&) {}); });
    out.CloseWrite();
    reader.join();
    EXPECT_EQ(failure, "done");
    EXPECT_EQ(test::ToBytes(got), document);
}

TEST(StandardStreams, AFailedWriteNamesStandardOutput) {
    PipedStandardHandle out(STD_OUTPUT_HANDLE);
    out.CloseRead();
    const auto stream = StandardOutputStream();
    EXPECT_EQ(FailureOf<EWriteError>([&] { stream->WriteBuffer("abc", 3); }),
              "Cannot write to standard output. " + SysErrorMessage(ERROR_NO_DATA));
}

// A byte-mode pipe that does not wait: once its buffer is full, WriteFile succeeds and stores
// nothing, leaving no error code of its own. The failure must not carry one left from before.
TEST(StandardStreams, AWriteThatStoresNothingReportsNoStaleError) {
    const std::wstring name =
        L"\\\\.\\pipe\\b64pdf-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client =
        ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, server);
    const std::string block(1 << 20, 'x');
    const auto stream = StandardOutputStream();
    ::SetLastError(ERROR_ACCESS_DENIED);  // what an earlier call left
    const std::string failure =
        FailureOf<EWriteError>([&] { stream->WriteBuffer(block.data(), block.size()); });
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ::CloseHandle(client);
    ::CloseHandle(server);
    EXPECT_EQ(failure, "Cannot write to standard output. " + SysErrorMessage(ERROR_DISK_FULL));
}

// Standard input on a pipe: read once, kept in a temporary file where the extraction goes back.
TEST(StandardStreams, StandardInputIsASource) {
    TempDir dir;
    const Bytes document = test::MakeDocument(300 << 10, 32);
    const std::string text = "Subject: scan\r\n\r\n" +
                             test::WrapLines(test::EncodeBase64(document), 76, "\r\n") + "--end";
    PipedStandardHandle in(STD_INPUT_HANDLE);
    std::thread writer([&] {
        DWORD put = 0;
        for (std::size_t done = 0; done < text.size(); done += put)
            if (!::WriteFile(in.WriteEnd(), text.data() + done,
                             static_cast<DWORD>(text.size() - done), &put, nullptr))
                break;
        in.CloseWrite();
    });
    const std::string failure =
        Outcome([&] { ExtractDocumentTo("-", Utf8(dir / "in.pdf"), [](const std::string&) {}); });
    in.CloseRead();  // a writer still waiting goes on
    writer.join();
    EXPECT_EQ(failure, "done");
    EXPECT_EQ(test::ReadFile(dir / "in.pdf"), document);
}

}  // namespace
}  // namespace b64pdf

#endif  // _WIN32
