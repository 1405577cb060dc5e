// The stored layout of a window: an object tree in a text a person can read and edit.
//
//   object Form1: TForm1
//     Caption = 'Form1'         strings in single quotes, '' for a quote; UTF-8 text
//     ClientWidth = 134         integers, optionally signed
//     Color = clBtnFace         identifiers: names of constants, events' handlers, True, False
//     Font.Style = []           sets of identifiers
//     object Button1: TButton   children, in stored order
//       ...
//     end
//   end
//
// Blank lines and lines whose first non-blank characters are "//" are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace b64pdf::gui {

// The layout text is malformed.
class EParserError : public Exception {
    using Exception::Exception;
};

struct LayoutValue {
    enum class Kind { Integer, String, Identifier, Set };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;                  // String and Identifier
    std::vector<std::string> members;  // Set
};

struct LayoutProperty {
    std::string name;  // may be dotted: Font.Height
    LayoutValue value;
    int line = 0;
};

struct LayoutObject {
    std::string name;
    std::string className;
    std::vector<LayoutProperty> properties;
    std::vector<LayoutObject> children;
    int line = 0;
};

// Reads the one root object of `text`. Raises EParserError naming the line of the first fault.
LayoutObject ParseLayout(std::string_view text);

}  // namespace b64pdf::gui
