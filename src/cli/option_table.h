// The options of b64pdf-cli, each once: how it is spelled, whether it takes a value, its lines in
// --help and the modes that take it. The parser, the usage text and the checks of which options
// go together are all made from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace b64pdf::cli {

// What a run does with the documents of its FILEs.
enum class Mode : std::uint8_t {
    Beside,  // the first document into a new file beside FILE, or in -d DIR
    Output,  // the first document to -o PATH
    All,     // every document, each into a new file
    List,    // nothing written: each document printed as it is found
};
inline constexpr std::array kModes{Mode::Beside, Mode::Output, Mode::All, Mode::List};

// A set of modes, one bit each.
using Modes = std::uint8_t;
constexpr Modes Bit(Mode m) {
    return static_cast<Modes>(1u << static_cast<unsigned>(m));
}
template <typename... M>
constexpr Modes Of(M... modes) {
    return static_cast<Modes>((Bit(modes) | ...));
}
inline constexpr Modes kEveryMode = Of(Mode::Beside, Mode::Output, Mode::All, Mode::List);

// Whether a mode takes exactly one FILE: its document goes to the one PATH.
constexpr bool TakesOneFile(Mode m) {
    return m == Mode::Output;
}
// Whether a mode writes beside each FILE (where no -d says otherwise), which standard input and
// files that are no regular file do not have.
constexpr bool WritesBesideSource(Mode m) {
    return m == Mode::Beside || m == Mode::All;
}

// The options, in the order of the table.
enum class Option : std::uint8_t {
    Output,
    All,
    OutputDir,
    KeepNames,
    List,
    Null,
    Quiet,
    Help,
    Version
};

struct OptionEntry {
    Option id;
    char shortName;               // '\0': none
    std::string_view longName;    // without its "--"
    std::string_view value;       // its value as --help calls it ("PATH"); empty: it takes none
    std::string_view named;       // as usage errors name it
    Modes takenBy;                // the modes that take it
    std::optional<Mode> chooses;  // the mode that giving it chooses
    std::string_view help;        // its lines in --help, without their indent
};

inline constexpr std::array kOptions{
    OptionEntry{Option::Output, 'o', "output", "PATH", "-o", Of(Mode::Output), Mode::Output,
               "write the document to PATH instead, printing nothing. A file at\n"
               "PATH is replaced only once the whole document is written; \"-\",\n"
               "a device or a FIFO is written straight"},
    OptionEntry{Option::All, 'a', "all", "", "--all", Of(Mode::All), Mode::All,
               "write every document, not only the first: the next ones as\n"
               "NAME_hh_nn_ss_zzz_2.pdf, NAME_hh_nn_ss_zzz_3.pdf, ...; each path\n"
               "is printed once its file is complete"},
    OptionEntry{Option::OutputDir, 'd', "output-dir", "DIR", "-d", Of(Mode::Beside, Mode::All),
               std::nullopt,
               "write the new files into DIR, which must exist, instead of beside\n"
               "each FILE (standard input's are named stdin_hh_nn_ss_zzz_.pdf)"},
    // --list prints the name -n would give whether or not -n is given.
    OptionEntry{Option::KeepNames, 'n', "keep-names", "", "-n",
               Of(Mode::Beside, Mode::All, Mode::List), std::nullopt,
               "name each document as the text just before its Base64 does: a\n"
               "mail part's filename or name, a JSON \"filename\", \"fileName\" or\n"
               "\"name\" of the object that holds it, an XML filename attribute of\n"
               "the element that holds it. The name is made safe (its last path\n"
               "part, no control characters, no <>:\"/\\|?*, no leading dot or dash,\n"
               "no device name such as CON, at most 200 bytes, ending in .pdf); a\n"
               "name that is taken gets \" (2)\", \" (3)\", ...; a document without\n"
               "one gets the time-stamped name"},
    OptionEntry{Option::List, 'l', "list", "", "--list", Of(Mode::List), Mode::List,
               "write nothing; print each document's number, size in bytes, the\n"
               "offset in FILE where its Base64 text begins and the name -n would\n"
               "give it (\"-\" for none), after \"FILE: \" when there are several"},
    // -o prints no path, so -0 changes nothing there, and is let be.
    OptionEntry{Option::Null, '0', "null", "", "--null", Of(Mode::Beside, Mode::Output, Mode::All),
               std::nullopt, "end each printed path with a NUL byte, not a line break"},
    OptionEntry{Option::Quiet, 'q', "quiet", "", "-q", kEveryMode, std::nullopt,
               "draw no progress line (drawn on a terminal after a second)"},
    OptionEntry{Option::Help, 'h', "help", "", "-h", kEveryMode, std::nullopt,
               "show this help and exit"},
    OptionEntry{Option::Version, '\0', "version", "", "--version", kEveryMode, std::nullopt,
               "show the version and exit"},
};

constexpr std::size_t Index(Option id) {
    return static_cast<std::size_t>(id);
}
constexpr const OptionEntry& EntryOf(Option id) {
    return kOptions[Index(id)];
}
constexpr bool Takes(Mode m, const OptionEntry& option) {
    return (option.takenBy & Bit(m)) != 0;
}
// The option that chooses `m`; none for Beside.
constexpr const OptionEntry* ChooserOf(Mode m) {
    for (const auto& o : kOptions)
        if (o.chooses == m) return &o;
    return nullptr;
}

namespace table_rules {

constexpr bool InOrder() {
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        if (Index(kOptions[i].id) != i) return false;
    return true;
}
// Each mode but Beside is chosen by one option, which that mode takes.
constexpr bool EachModeChosenOnce() {
    for (const Mode m : kModes) {
        int choosers = 0;
        for (const auto& o : kOptions)
            if (o.chooses == m) choosers += Takes(m, o) ? 1 : 2;
        if (choosers != (m == Mode::Beside ? 0 : 1)) return false;
    }
    return true;
}
// A run that names no mode is never refused an option: it would have no option to name.
constexpr bool BesideTakesAllButModes() {
    for (const auto& o : kOptions)
        if (!o.chooses && !Takes(Mode::Beside, o)) return false;
    return true;
}

}  // namespace table_rules

static_assert(table_rules::InOrder(), "kOptions is in the order of Option");
static_assert(table_rules::EachModeChosenOnce());
static_assert(table_rules::BesideTakesAllButModes());
static_assert(!TakesOneFile(Mode::Beside), "its usage error names the mode's option");

}  // namespace b64pdf::cli
