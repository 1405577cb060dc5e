/*
 * Checks the path from layout text to bound components, plus the title made from an executable's
 * path. ParseLayout is tested on one well-formed tree and then on a table of faulty texts, each of
 * which must end in an EParserError with an exact message. TPublished is tested apart from the
 * parser: fields and handlers are registered by name first, then components are bound and handlers
 * looked up. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "gui/component.h"
#include "gui/layout.h"
#include "gui/title.h"

namespace b64pdf::gui {
namespace {

TEST(ParseLayout, ReadsTheObjectTreeWithEveryKindOfValue) {
    const LayoutObject root = ParseLayout(
        "// a comment\r\n"
        "object Main: TMain\r\n"
        "  Caption = 'It''s Größe'\r\n"
        "\r\n"
        "  Font.Height = -11\r\n"
        "  Width = +75\r\n"
        "  Font.Style = [fsBold, fsItalic]\r\n"
        "  Empty = []\r\n"
        "  Color = clBtnFace\r\n"
        "  object Inner: TInner\r\n"
        "    OnClick = InnerClick\r\n"
        "    object Leaf: TLeaf\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object Second: TSecond\r\n"
        "  end\r\n"
        "end\r\n");
    EXPECT_EQ(root.name, "Main");
    EXPECT_EQ(root.className, "TMain");
    EXPECT_EQ(root.line, 2);
    // Stops the test here on a wrong count, since p[0] to p[5] are indexed below without a check.
    ASSERT_EQ(root.properties.size(), 6u);
    const auto& p = root.properties;
    EXPECT_EQ(p[0].name, "Caption");
    EXPECT_EQ(p[0].value.kind, LayoutValue::Kind::String);
    // The doubled quote inside the string stands for a single one, and the non-ASCII letters come
    // through unchanged.
    EXPECT_EQ(p[0].value.text, "It's Größe");
    EXPECT_EQ(p[1].name, "Font.Height");
    EXPECT_EQ(p[1].value.integer, -11);
    // Blank lines count too: object on 2, Caption on 3, nothing on 4, Font.Height on 5.
    EXPECT_EQ(p[1].line, 5);
    EXPECT_EQ(p[2].value.integer, 75);
    EXPECT_EQ(p[3].value.kind, LayoutValue::Kind::Set);
    EXPECT_EQ(p[3].value.members, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(p[4].value.members.empty());
    EXPECT_EQ(p[5].value.kind, LayoutValue::Kind::Identifier);
    EXPECT_EQ(p[5].value.text, "clBtnFace");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Inner");
    // An event's value is kept as the bare name; the parser needs no handler of that name to
    // exist.
    EXPECT_EQ(root.children[0].properties.at(0).value.text, "InnerClick");
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].className, "TLeaf");
    EXPECT_EQ(root.children[1].name, "Second");
}

TEST(ParseLayout, NamesTheLineOfAFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    // An unterminated string is reported on the line where it opens, 2, not on a later one. Two
    // messages carry no line: that for a text without any object and that for a text ending inside
    // one.
    const Case cases[] = {
        {"", "Layout holds no object"},
        {"Caption = 'x'\n", "Layout line 1: 'object' expected"},
        {"object A: TA\n  Caption = 'x\nend\n", "Layout line 2: unterminated string"},
        {"object A: TA\n  Caption 'x'\nend\n", "Layout line 2: '=' expected"},
        {"object A: TA\n  Width = 1x\nend\n", "Layout line 2: end of line expected"},
        {"object A: TA\n  Width =\nend\n", "Layout line 2: value expected"},
        {"object A: TA\n  Style = [a b]\nend\n", "Layout line 2: ']' expected"},
        {"object A TA\nend\n", "Layout line 1: ':' expected"},
        {"object A: TA\n  object B: TB\n  end\n  Width = 1\nend\n",
         "Layout line 4: property after a child object"},
        {"object A: TA\n  object B: TB\n  end\n", "Layout ends before 'end' of A"},
        {"object A: TA\nend\nend\n", "Layout line 3: text after the end of the root object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Returning normally is the failure here; an exception of another type passes the
            // catch below and fails the test as well.
            ParseLayout(c.text);
            ADD_FAILURE() << "no failure";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Two distinct classes, so that a component can carry the right name and still be of the wrong
// type for its field.
class TLeft : public TComponent {
    using TComponent::TComponent;
};
class TRight : public TComponent {
    using TComponent::TComponent;
};

TEST(TPublished, BindsFieldsAndHandlersByName) {
    TComponent owner(nullptr);
    auto* left = owner.InsertComponent(std::make_unique<TLeft>(&owner));
    left->SetName("Left1");
    auto* right = owner.InsertComponent(std::make_unique<TRight>(&owner));
    right->SetName("Right1");

    TLeft* leftField = nullptr;
    TRight* rightField = nullptr;
    TObject* clicked = nullptr;
    TPublished published;
    // Registering leaves both pointers null; BindField fills them later through the name the
    // component has at that moment, which is why the test can rename components between calls.
    published.Field("Left1", leftField)
        .Field("Right1", rightField)
        .Method("Left1Click", [&](TObject* sender) { clicked = sender; });

    published.BindField(*left, 3);
    EXPECT_THROW(published.CheckAllBound(), EParserError);  // Right1 not yet
    published.BindField(*right, 5);
    published.CheckAllBound();
    EXPECT_EQ(leftField, left);
    EXPECT_EQ(rightField, right);
    // The lookup gives back the callable itself, and the argument reaches the handler as its
    // sender.
    published.FindMethod("Left1Click", 4)(left);
    EXPECT_EQ(clicked, left);

    // A stored object of another class than its field, and an event naming no method.
    right->SetName("Left1");
    // The component is a TRight now named "Left1", whose field takes a TLeft.
    EXPECT_THROW(published.BindField(*right, 7), EParserError);
    EXPECT_THROW(published.FindMethod("Right1Click", 8), EParserError);
    // A component no field names stays unbound, as in any form.
    left->SetName("Other1");
    published.BindField(*left, 9);
    // The pointer bound earlier stays, although its component has since been renamed.
    EXPECT_EQ(leftField, left);
}

TEST(ApplicationTitle, CutsTheExecutablesNameAtItsFirstFullStop) {
    // Only the last path part counts, so the stop in "x.y" cuts nothing. The first character keeps
    // its case and later letters are lowered: "MyTool.portable.exe" is cut to "MyTool" and becomes
    // "Mytool", while "tool" stays as it is. A name starting with a full stop leaves an empty
    // title.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\B64Pdf\\B64Pdf.exe", "B64pdf"},
        {"PDF.EXE", "Pdf"},
        {"D:MyTool.portable.exe", "Mytool"},
        {"C:\\x.y\\tool", "tool"},
        {"/opt/app/RUN.sh", "Run"},
        {"\xC3\x84RGER.exe", "\xC3\x84rger"},  // a non-ASCII first character is kept
        {"C:\\dir\\.hidden", ""},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitle(path), title) << path;
}

}  // namespace
}  // namespace b64pdf::gui
