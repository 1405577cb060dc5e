#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "cli/printable.h"
#include "platform/path.h"

namespace b64pdf::cli {

namespace {

// What the arguments gave: the value of each option given ("" for one that takes none), and the
// FILEs.
struct Given {
    std::array<std::optional<std::string>, kOptions.size()> options;
    std::vector<std::string> files;

    bool Has(const OptionEntry& o) const { return options[Index(o.id)].has_value(); }
    bool Has(Option id) const { return Has(EntryOf(id)); }
    std::string Value(Option id) const { return options[Index(id)].value_or(""); }
};

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) text.append(part);
    return text;
}

const OptionEntry* FindLong(std::string_view name) {
    const auto found = std::find_if(kOptions.begin(), kOptions.end(),
                                    [&](const OptionEntry& o) { return o.longName == name; });
    return found == kOptions.end() ? nullptr : &*found;
}

const OptionEntry* FindShort(char name) {
    if (name == '\0') return nullptr;
    const auto found = std::find_if(kOptions.begin(), kOptions.end(),
                                    [&](const OptionEntry& o) { return o.shortName == name; });
    return found == kOptions.end() ? nullptr : &*found;
}

// Reads the option args[i] into `given`, i past its value: "-x" or "--long", and for one that
// takes a value also "-x VALUE", "-xVALUE", "--long VALUE" or "--long=VALUE". Returns its usage
// error, "" for none.
std::string ReadOption(const std::vector<std::string>& args, std::size_t& i, Given& given) {
    const std::string& arg = args[i];
    const std::string_view a(arg);
    const OptionEntry* option = nullptr;
    std::optional<std::string_view> attached;  // a value within the argument itself
    if (a.rfind("--", 0) == 0) {
        const std::size_t equals = a.find('=');
        option = FindLong(a.substr(2, equals == a.npos ? a.npos : equals - 2));
        if (equals != a.npos) attached = a.substr(equals + 1);
    } else {
        option = FindShort(a[1]);
        if (a.size() > 2) attached = a.substr(2);
    }
    if (option == nullptr || (attached && option->value.empty()))
        return "unknown option '" + Printable(arg) + "'";
    std::string value;
    if (attached) {
        value = *attached;
    } else if (!option->value.empty()) {
        if (i + 1 == args.size()) return Join({"option '", a, "' needs a ", option->value});
        value = args[++i];
    }
    given.options[Index(option->id)] = std::move(value);
    return "";
}

// Sets `mode` to the one that the options given choose; returns the usage error of an option
// given that it does not take, "" for none. The first option in the table that chooses a mode
// decides, so that -a and -l are what does not go with -o; two given that take no value (-a and
// -l) go one at a time.
std::string ChooseMode(const Given& given, Mode& mode) {
    const OptionEntry* chooser = nullptr;
    const OptionEntry* word = nullptr;  // the first given that chooses a mode and takes no value
    for (const auto& o : kOptions) {
        if (!given.Has(o) || !o.chooses) continue;
        if (o.value.empty()) {
            if (word != nullptr) return Join({word->named, " and ", o.named, " go one at a time"});
            word = &o;
        }
        if (chooser == nullptr) chooser = &o;
    }
    // A run that names no mode writes beside each FILE, which takes every other option.
    mode = chooser == nullptr ? Mode::Beside : *chooser->chooses;
    if (chooser == nullptr) return "";
    for (const auto& o : kOptions)
        if (given.Has(o) && !Takes(mode, o))
            return Join({o.named, " does not go with ", chooser->named});
    return "";
}

// The usage error of a value given empty ("-o ''"), "" for none.
std::string EmptyValueError(const Given& given) {
    for (const auto& o : kOptions)
        if (!o.value.empty() && given.Has(o) && given.Value(o.id).empty())
            return Join({o.named, " needs a ", o.value});
    return "";
}

// The usage error of the FILEs, and of the DIR that they are written into, "" for none.
std::string PlaceError(const CommandLine& c) {
    if (!c.directory.empty()) {
        if (!IsDirectory(c.directory))
            return Join(
                {"\"", Printable(c.directory), "\" is no directory: -d takes one that exists"});
        if (std::count(c.files.begin(), c.files.end(), kStandardStream) > 1)
            return "standard input (\"-\") goes only once";
        return "";
    }
    // -o writes to its PATH: any FILE will do.
    if (c.mode == Mode::Output) return "";
    for (const auto& file : c.files) {
        if (file == kStandardStream)
            return "standard input (\"-\") goes only with -o PATH or -d DIR";
        if (WritesBesideSource(c.mode) && IsSpecialFile(file))
            return Join({"\"", Printable(file),
                         "\" is no regular file, with no directory to write beside: it needs -o "
                         "PATH or -d DIR"});
    }
    return "";
}

// The usage error of what `given` asks, "" for none; sets the mode of `c`.
std::string UsageError(const Given& given, CommandLine& c) {
    if (given.files.empty()) return "no FILE given";
    if (std::string error = ChooseMode(given, c.mode); !error.empty()) return error;
    if (TakesOneFile(c.mode) && given.files.size() != 1)
        return Join({ChooserOf(c.mode)->named, " takes exactly one FILE"});
    return EmptyValueError(given);
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    Given given;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a == kStandardStream || a.empty() || a[0] != '-') {
            given.files.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (error = ReadOption(args, i, given); !error.empty()) {
            return std::nullopt;
        }
    }
    CommandLine c;
    c.help = given.Has(Option::Help);
    c.version = given.Has(Option::Version);
    if (c.help || c.version) return c;
    if (error = UsageError(given, c); !error.empty()) return std::nullopt;
    c.files = std::move(given.files);
    c.output = given.Value(Option::Output);
    c.directory = given.Value(Option::OutputDir);
    c.keepNames = given.Has(Option::KeepNames);
    c.null = given.Has(Option::Null);
    c.quiet = given.Has(Option::Quiet);
    if (error = PlaceError(c); !error.empty()) return std::nullopt;
    return c;
}

}  // namespace b64pdf::cli
