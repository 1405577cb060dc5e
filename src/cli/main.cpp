// b64pdf-cli: the extraction from a terminal.
#include <iostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/signals.h"
#include "platform/stream.h"
#include "platform/terminal.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/utf16.h"

int wmain(int argc, wchar_t** argv) {
    // Paths print as UTF-8; the console shows them right in that code page.
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(b64pdf::WideToUtf8(argv[i]));
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    b64pdf::RemoveUnfinishedOutputOnSignals();
    b64pdf::MakeWriteSignalsFailures();
    const auto out = b64pdf::StandardOutputStream();
    b64pdf::cli::Io io{*out, std::cerr, b64pdf::StandardErrorIsTerminal()};
    return b64pdf::cli::Run(args, io);
}
