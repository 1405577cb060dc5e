/*
 * Builds the help text by joining a fixed opening, one block for each table entry and a fixed
 * ending. AppendOption lays out a block, with the spellings on the left and the description from
 * kHelpColumn on. A new table entry therefore shows up by itself, while the synopsis and the
 * closing notes are plain text to be kept in step by hand.
 */
#include "cli/usage.h"

#include <string_view>

#include "cli/option_table.h"

namespace b64pdf::cli {

namespace {

constexpr std::string_view kBeforeOptions =
    "Usage: b64pdf-cli [-a] [-n] [-d DIR] [-0] [-q] FILE...\n"
    "       b64pdf-cli -o PATH [-q] FILE\n"
    "       b64pdf-cli -l [-q] FILE...\n"
    "Recovers the PDF document held as Base64 text in each FILE (a mail part, an API\n"
    "response, a database dump) and writes it into a new file beside FILE named\n"
    "NAME_hh_nn_ss_zzz_.pdf, printing the path written. When that name is taken, the\n"
    "next millisecond's is used; nothing there is ever opened.\n"
    "\n";

constexpr std::string_view kAfterOptions =
    "\n"
    "FILE \"-\" is standard input. It, and any FILE that is no regular file (a FIFO,\n"
    "/dev/stdin), has no directory to write beside: it needs -o or -d.\n"
    "Control characters in printed names are shown as \\n, \\t, \\r or \\xHH.\n"
    "\n"
    "After a failure nothing of the run remains: no file beside FILE (with -a, the\n"
    "documents complete before it stay), no temporary file, and PATH as it was. A file\n"
    "size limit and a pipe without reader are write failures, not silent ends.\n"
    "\n"
    "With several FILEs, a run with failures ends by counting the FILEs that gave\n"
    "documents, had none, and failed.\n"
    "\n"
    "Exit status: 0 when every FILE gave its document, 1 when any failed, 2 for a usage\n"
    "error.\n";

// Where each option's lines begin, after its spellings.
constexpr std::size_t kHelpColumn = 21;

// "  -o, --output PATH  write the document ...", its further lines indented to kHelpColumn;
// spellings too long for the column stand on a line of their own.
void AppendOption(std::string& text, const OptionEntry& o) {
    // `text` already holds the earlier blocks, so the width is measured from here.
    const std::size_t start = text.size();
    text.append(2, ' ');
    if (o.shortName != '\0')
        text.append({'-', o.shortName, ',', ' '});
    else
        text.append(4, ' ');
    text.append("--").append(o.longName);
    if (!o.value.empty()) text.append(" ").append(o.value);
    const std::size_t width = text.size() - start;
    // At least two spaces must part spellings and description. "  -o, --output PATH" is 19 wide
    // and just fits (19 + 2 = 21); "  -d, --output-dir DIR" is 22, so its description starts on
    // the next line. The test also keeps the unsigned kHelpColumn - width from wrapping.
    if (width + 2 > kHelpColumn)
        text.append("\n").append(kHelpColumn, ' ');
    else
        text.append(kHelpColumn - width, ' ');
    // The help strings carry no line break at their end; one there would leave a line of bare
    // indent.
    for (const char c : o.help) {
        text.push_back(c);
        if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text.push_back('\n');
}

}  // namespace

std::string UsageText() {
    std::string text(kBeforeOptions);
    for (const auto& o : kOptions) AppendOption(text, o);
    text.append(kAfterOptions);
    return text;
}

}  // namespace b64pdf::cli
