/*
 * Carries each file through the extraction calls and turns what comes back, a result or an
 * exception, into output, messages and counts. Extract is the entry for one file: it names the
 * file to the progress line, lets Run pick the call for the mode and sorts the exceptions. Print
 * and Report both take the progress line away first, so that their text does not land on its row.
 * Summarize reads the counts Extract leaves, and so belongs after the last file.
 */
#include "cli/session.h"

#include <new>

#include "cli/printable.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf::cli {

Session::Session(const CommandLine& line, Io& io)
    : line_(line),
      io_(io),
      progress_(io.err, io.errIsTerminal && !line.quiet),
      named_(line.files.size() > 1) {
    if (!line.directory.empty()) extract_.directory = NativeFileName(line.directory);
    extract_.senderNames = line.keepNames;
    // The callback holds `this`, so the session must outlive every use of extract_.
    if (progress_.Shown())
        extract_.progress = [this](std::int64_t read, std::int64_t size) {
            progress_.Read(read, size);
        };
}

void Session::Print(const std::string& text) {
    progress_.Clear();
    io_.out.WriteBuffer(text.data(), text.size());
}

void Session::Report(const std::string& message) {
    progress_.Clear();
    io_.err << kProgramName << ": " << Printable(message) << '\n' << std::flush;
}

void Session::PrintPath(const std::string& path) {
    // A path cannot contain NUL, so with -0 the raw bytes stay unambiguous even with a line break
    // in them; a path ended by a line break needs the escapes.
    std::string text = line_.null ? path : Printable(path);
    text.push_back(line_.null ? '\0' : '\n');
    Print(text);
}

void Session::Run(const std::string& file) {
    const ShowMessageFn quiet = [](const std::string&) {};
    // Standard input keeps its name; a file is named as the system spells it.
    const std::string source = file == kStandardStream ? file : NativeFileName(file);
    switch (line_.mode) {
        case Mode::Beside: {
            const std::string path = ExtractDocument(source, quiet, extract_);
            progress_.Written();
            PrintPath(path);
            return;
        }
        case Mode::Output:
            if (line_.output == kStandardStream)
                ExtractDocumentTo(source, io_.out, quiet, extract_);
            else
                ExtractDocumentTo(source, line_.output, quiet, extract_);
            return;
        case Mode::All:
            ExtractAllDocuments(
                source,
                [&](const std::string& path) {
                    progress_.Written();
                    PrintPath(path);
                },
                extract_);
            return;
        case Mode::List: {
            const std::string prefix = named_ ? Printable(file) + ": " : "";
            std::size_t number = 0;
            ListDocuments(
                source,
                [&](const DocumentInfo& d) {
                    // For example "2 48213 1090 -": the second document, 48213 bytes, its text at
                    // offset 1090, no name.
                    Print(prefix + std::to_string(++number) + " " + std::to_string(d.size) + " " +
                          std::to_string(d.offset) + " " +
                          (d.name.empty() ? "-" : Printable(d.name)) + "\n");
                },
                extract_);
            return;
        }
    }
}

bool Session::Extract(const std::string& file) {
    progress_.File(file == kStandardStream ? std::string("standard input") : Printable(file));
    try {
        Run(file);
        // Counted only once Run has returned, so an exception while printing a path makes the file
        // a failure too.
        ++gave_;
        return true;
    } catch (const ENoDocument& e) {
        // Standard output gets a line as well, so that a listing of several files accounts for
        // this one.
        if (line_.mode == Mode::List && named_) Print(Printable(file) + ": none\n");
        Report(DisplayText(e.Message()));
        ++none_;
        return false;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(DisplayText(e.Message()));
    } catch (const std::bad_alloc&) {
        Report(DisplayText(EOutOfMemory().Message()));
    }
    // Reached from the last three handlers; the one for EAbort is empty, so such a file counts as
    // failed without a message.
    ++failed_;
    return false;
}

void Session::Summarize() {
    progress_.Clear();
    if (!named_ || (none_ == 0 && failed_ == 0)) return;
    const auto files = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " file" : " files");
    };
    io_.err << kProgramName << ": " << files(gave_) << " gave documents, " << none_ << " had none, "
            << failed_ << " failed\n"
            << std::flush;
}

}  // namespace b64pdf::cli
