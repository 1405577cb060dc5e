// The page's entry into the core: the Worker calls these through the module's loader, with the
// dropped file mounted at a path and the new documents going into a directory of the module's
// own memory file system, which the Worker empties as each document is handed to the page.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "EncdDecd/decoder.h"
#include "extract/extract.h"
#include "platform/errors.h"

// What the run tells the Worker: defined in the Worker's side of the module (worker_calls.js).
extern "C" {
void b64pdf_web_progress(double read, double size);
void b64pdf_web_written(const char* path);
void b64pdf_web_failed(const char* message, int none);
}

namespace {

void Fail(const std::string& message, bool none) {
    b64pdf_web_failed(b64pdf::DisplayText(message).c_str(), none ? 1 : 0);
}

}  // namespace

extern "C" {

// Extracts the source's first document, or every one with `all`, into `directory`, each under
// the sender's name with `senderNames`. Returns how many were written; 0 after a failure, which
// b64pdf_web_failed has told.
EMSCRIPTEN_KEEPALIVE int b64pdf_extract(const char* source, const char* directory, int all,
                                        int senderNames) {
    b64pdf::ExtractOptions options;
    options.directory = directory;
    options.senderNames = senderNames != 0;
    options.progress = [](std::int64_t read, std::int64_t size) {
        b64pdf_web_progress(static_cast<double>(read), static_cast<double>(size));
    };
    try {
        if (all != 0)
            return static_cast<int>(b64pdf::ExtractAllDocuments(
                source, [](const std::string& path) { b64pdf_web_written(path.c_str()); },
                options));
        const std::string path =
            b64pdf::ExtractDocument(source, [](const std::string&) {}, options);
        b64pdf_web_written(path.c_str());
        return 1;
    } catch (const b64pdf::ENoDocument& e) {
        Fail(e.Message(), true);
    } catch (const b64pdf::EAbort&) {
    } catch (const b64pdf::Exception& e) {
        Fail(e.Message(), false);
    } catch (const std::bad_alloc&) {
        Fail(b64pdf::EOutOfMemory().Message(), false);
    }
    return 0;
}

// The decoding kernel this run uses (B64PDF_KERNEL in the module's environment forces one).
EMSCRIPTEN_KEEPALIVE const char* b64pdf_kernel() {
    return b64pdf::base64::ActiveKernel().name;
}

}  // extern "C"
