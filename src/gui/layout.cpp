/*
 * Turns layout text into a tree of LayoutObject values in one pass over its lines. ParseLayout
 * cuts off a line, skips it when it is blank or a comment, and otherwise gives it to a fresh
 * LineReader, which consumes it from the left and raises EParserError with the line number on a
 * fault. The first word decides what the line is: "object" opens a level, "end" closes one, and
 * other words name a property of the innermost open object. A stack of pointers into the growing
 * tree tracks the levels.
 */
#include "gui/layout.h"

#include <charconv>
#include <memory>

namespace b64pdf::gui {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Carriage return counts as a blank, so text with CRLF line ends parses like text with bare line
// feeds.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the text, consumed from the left.
class LineReader {
  public:
    LineReader(std::string_view text, int line) : rest_(text), line_(line) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw EParserError("Layout line " + std::to_string(line_) + ": " + what);
    }

    void SkipBlanks() {
        while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
    }
    bool AtEnd() {
        SkipBlanks();
        return rest_.empty();
    }
    // On a mismatch only the blanks before the character are consumed, so the caller can go on to
    // try something else.
    bool Take(char c) {
        SkipBlanks();
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("'") + c + "' expected");
    }
    // An identifier; with `dotted`, parts joined by "." as in Font.Height.
    std::string Identifier(bool dotted) {
        SkipBlanks();
        std::size_t n = 0;
        for (;;) {
            if (n >= rest_.size() || !IsIdentStart(rest_[n])) Fail("name expected");
            while (n < rest_.size() && IsIdentChar(rest_[n])) ++n;
            // After a stop the loop demands another name start, so "Font.Height" is taken whole
            // while "Font." fails.
            if (!dotted || n >= rest_.size() || rest_[n] != '.') break;
            ++n;
        }
        std::string name(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return name;
    }
    LayoutValue Value() {
        SkipBlanks();
        if (rest_.empty()) Fail("value expected");
        LayoutValue v;
        // The first character alone picks the kind. True and False therefore arrive as Identifier
        // values, and whatever fits no other kind must parse as an integer.
        const char c = rest_.front();
        if (c == '\'') {
            v.kind = LayoutValue::Kind::String;
            v.text = QuotedString();
        } else if (c == '[') {
            v.kind = LayoutValue::Kind::Set;
            v.members = SetMembers();
        } else if (IsIdentStart(c)) {
            v.kind = LayoutValue::Kind::Identifier;
            v.text = Identifier(false);
        } else {
            v.kind = LayoutValue::Kind::Integer;
            v.integer = Integer();
        }
        return v;
    }

  private:
    std::string QuotedString() {
        rest_.remove_prefix(1);
        std::string text;
        for (;;) {
            const std::size_t quote = rest_.find('\'');
            if (quote == std::string_view::npos) Fail("unterminated string");
            text.append(rest_.substr(0, quote));
            rest_.remove_prefix(quote + 1);
            // A quote right after the closing one stands for a quote in the text: 'it''s' yields
            // "it", then a quote, then "s".
            if (rest_.empty() || rest_.front() != '\'') return text;
            text.push_back('\'');
            rest_.remove_prefix(1);
        }
    }
    std::vector<std::string> SetMembers() {
        rest_.remove_prefix(1);
        std::vector<std::string> members;
        // The empty set is settled here because the loop below insists on a name, both first and
        // after each comma.
        if (Take(']')) return members;
        do {
            members.push_back(Identifier(false));
        } while (Take(','));
        Expect(']');
        return members;
    }
    std::int64_t Integer() {
        const char* first = rest_.data();
        const char* last = first + rest_.size();
        // Reading the first character is allowed because Value has already refused an empty rest.
        if (*first == '+') ++first;  // from_chars takes "-" only
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // A number too large for 64 bits fails here too, as from_chars reports it as an error.
        if (error != std::errc() || end == first) Fail("value expected");
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return value;
    }

    std::string_view rest_;
    int line_;
};

bool IsComment(std::string_view line) {
    return line.substr(0, 2) == "//";
}

}  // namespace

LayoutObject ParseLayout(std::string_view text) {
    std::unique_ptr<LayoutObject> root;
    std::vector<LayoutObject*> open;  // the objects not yet ended, innermost last
    bool done = false;
    int number = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view raw = text.substr(0, eol);
        // The last line may lack a line feed; the whole remainder is then taken and the loop ends.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Counted before blank and comment lines are skipped, so reported numbers match the text.
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || IsComment(line)) continue;
        LineReader in(line, number);
        if (done) in.Fail("text after the end of the root object");
        const std::string word = in.Identifier(true);
        if (word == "object") {
            LayoutObject object;
            object.line = number;
            object.name = in.Identifier(false);
            in.Expect(':');
            object.className = in.Identifier(false);
            if (!in.AtEnd()) in.Fail("end of line expected");
            if (open.empty()) {
                root = std::make_unique<LayoutObject>(std::move(object));
                open.push_back(root.get());
            } else {
                open.back()->children.push_back(std::move(object));
                // Growing a children vector may move its elements, but only the innermost open
                // object gains children and their earlier siblings are already closed. No pointer
                // on the stack is left dangling.
                open.push_back(&open.back()->children.back());
            }
            continue;
        }
        if (open.empty()) in.Fail("'object' expected");
        if (word == "end") {
            if (!in.AtEnd()) in.Fail("end of line expected");
            open.pop_back();
            done = open.empty();
            continue;
        }
        // Children follow all the properties of their parent.
        if (!open.back()->children.empty()) in.Fail("property after a child object");
        LayoutProperty property{word, {}, number};
        in.Expect('=');
        property.value = in.Value();
        if (!in.AtEnd()) in.Fail("end of line expected");
        open.back()->properties.push_back(std::move(property));
    }
    if (!root) throw EParserError("Layout holds no object");
    // A root without "done" means the stack is not empty, so back() is valid and names the
    // innermost object still open.
    if (!done) throw EParserError("Layout ends before 'end' of " + open.back()->name);
    return std::move(*root);
}

}  // namespace b64pdf::gui
