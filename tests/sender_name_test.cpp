#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/names/recent_text.h"
#include "extract/outputs/safe_name.h"
#include "extract/names/sender_name.h"
#include "extract/pass/utf16_source.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Repeat;

struct Row {
    std::string input;
    std::string output;
};

void ExpectSenderNames(const std::vector<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(SenderName(r.input), r.output) << r.input;
}

// The parts one after the other. (GCC 12 warns, wrongly, of a string literal + a std::string.)
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) out += part;
    return out;
}

// A mail part's headers as the window ends: the last header line, the blank line, the data next.
std::string Part(const std::string& headers) {
    return "Content-Type: application/pdf\r\n" + headers +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

TEST(SenderName, MimeParameterForms) {
    ExpectSenderNames({
        {Part(R"(Content-Disposition: attachment; filename="scan 1.pdf")"), "scan 1.pdf"},
        // A token runs to ';' or the line's end, without the blanks around it.
        {Part("Content-Disposition: attachment; filename=  report 2024.pdf  ; size=12"),
         "report 2024.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="say \"hi\" \\ now.pdf")"),
         R"(say "hi" \ now.pdf)"},
        {"content-disposition: ATTACHMENT; FileName=lf.pdf\n\n", "lf.pdf"},
        {"Content-Disposition: attachment; filename=cr.pdf\r\r", "cr.pdf"},
        // RFC 2231: charset and language, continuations in the order of their numbers.
        {Part("Content-Disposition: attachment; filename*=utf-8''%E2%82%AC%20x.pdf"),
         "\xE2\x82\xAC x.pdf"},
        {Part("Content-Disposition: attachment; filename*=iso-8859-1'en'%E9t%E9.pdf"),
         "\xC3\xA9t\xC3\xA9.pdf"},
        {Part(R"(Content-Disposition: attachment; filename*0="abc"; filename*1="def.pdf")"),
         "abcdef.pdf"},
        {Part(R"(Content-Disposition: attachment; filename*1="def.pdf"; filename*0="abc")"),
         "abcdef.pdf"},
        {Part("Content-Disposition: attachment; filename*0*=utf-8''%C3%A9t; "
              "filename*1*=%C3%A9.pdf"),
         "\xC3\xA9t\xC3\xA9.pdf"},
        // Percent signs of a segment without its star are its own.
        {Part(R"(Content-Disposition: attachment; filename*0="100%25"; filename*1=".pdf")"),
         "100%25.pdf"},
        {Part("Content-Disposition: attachment; filename=\"plain.pdf\"; "
              "filename*=utf-8''star.pdf"),
         "star.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="plain.pdf"; filename*0="st";)"
              R"( filename*1="ar.pdf")"),
         "star.pdf"},
        // RFC 2047, quoted or not; blanks between two encoded words go, others stay.
        {Part(R"(Content-Disposition: attachment; filename="=?UTF-8?B?w6l0w6kucGRm?=")"),
         "\xC3\xA9t\xC3\xA9.pdf"},
        {Part("Content-Disposition: attachment; filename==?iso-8859-1?q?r=E9sum=E9_final.pdf?="),
         "r\xC3\xA9sum\xC3\xA9 final.pdf"},
        {Part("Content-Type: application/pdf; "
              "name=\"=?utf-8?B?w5xiZXJzaWNodCA=?= =?utf-8?B?TcOkcnoucGRm?=\""),
         "\xC3\x9C"
         "bersicht M\xC3\xA4rz.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="=?utf-8?Q?a?= b.pdf")"), "a b.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="=?windows-1252?Q?=80_x.pdf?=")"),
         "\xE2\x82\xAC x.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="=?koi8-r?Q?=C1.pdf?=")"),
         "\xD0\xB0.pdf"},
        {Part(R"(Content-Disposition: attachment; filename="=?utf-8?X?abc?=.pdf")"),
         "=?utf-8?X?abc?=.pdf"},
        // Folded headers, with CR LF and with LF.
        {Part("Content-Disposition: attachment;\r\n filename=\"long\r\n name.pdf\""),
         "long name.pdf"},
        {"Content-Disposition: attachment;\n\tfilename*0=\"a\";\n\tfilename*1=\"b.pdf\"\n\n",
         "ab.pdf"},
    });
}

TEST(SenderName, MimeHeaderBlockThatLeadsToTheData) {
    const std::string earlierPart =
        "--b\r\nContent-Type: application/pdf; name=\"first.pdf\"\r\n\r\nJVBERi0=\r\n--b\r\n";
    ExpectSenderNames({
        {"Content-Type: application/pdf; name=\"typed.pdf\"\r\n\r\n", "typed.pdf"},
        // Content-Disposition's filename wins, whichever comes first.
        {"Content-Type: application/pdf; name=type.pdf\r\n"
         "Content-Disposition: attachment; filename=disp.pdf\r\n\r\n",
         "disp.pdf"},
        {"Content-Disposition: attachment; filename=disp.pdf\r\n"
         "Content-Type: application/pdf; name=type.pdf\r\n\r\n",
         "disp.pdf"},
        {"Content-Disposition: attachment; filename=\"\"\r\n"
         "Content-Type: application/pdf; name=type.pdf\r\n\r\n",
         "type.pdf"},
        // Blanks and line breaks between the blank line and the data.
        {"Content-Disposition: attachment; filename=a.pdf\r\n\r\n \r\n\t\r\n", "a.pdf"},
        {earlierPart + "Content-Transfer-Encoding: base64\r\n\r\n", ""},
        {"Content-Type: application/pdf; name=\"first.pdf\"\r\n--b\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n",
         ""},
        {earlierPart + Part("Content-Disposition: attachment; filename=second.pdf"), "second.pdf"},
        // The window began inside a header: what is left of it names nothing.
        {" filename=\"cut.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n", ""},
        {"tachment; filename=\"cut.pdf\"\r\n\r\n", ""},
        // Text after the headers, or data on a header's line.
        {"Content-Type: application/pdf; name=a.pdf\r\n\r\nsee the file:\r\n", ""},
        {"Content-Type: application/pdf; name=a.pdf; data=", ""},
        {"X-Content-Disposition: attachment; filename=x.pdf\r\n\r\n", ""},
        {"Content-Disposition: attachment; name=x.pdf\r\n\r\n", ""},
    });
}

TEST(SenderName, JsonMemberOfTheObjectThatHoldsTheData) {
    ExpectSenderNames({
        {R"({"id":1,"filename":"a.pdf","data":")", "a.pdf"},
        {R"({"fileName":"b.pdf","size":12,"data":")", "b.pdf"},
        {R"({"name":"c.pdf","content":")", "c.pdf"},
        {"{\n  \"name\" : \"d.pdf\",\n  \"content\" : \"", "d.pdf"},
        {R"({"content":"data:application/pdf;base64,)", ""},
        {R"({"name":"e.pdf","content":"data:application/pdf;base64,)", "e.pdf"},
        {R"({"filename":"a\"b\\c\/d\u00e9\ud83d\ude00\b\f\n\r\t.pdf","data":")",
         "a\"b\\c/d\xC3\xA9\xF0\x9F\x98\x80\b\f\n\r\t.pdf"},
        {R"({"name":"x\ud800y\udc00.pdf","data":")", "x_y_.pdf"},
        // "filename" and "fileName" win over "name" in the same object, wherever they stand.
        {R"({"filename":"f.pdf","name":"n.pdf","data":")", "f.pdf"},
        {R"({"name":"n.pdf","fileName":"f.pdf","data":")", "f.pdf"},
        // Objects and arrays closed between the key and the data do not matter.
        {R"({"name":"a.pdf","meta":{"name":"inner.pdf","pages":[1,{"x":"}"}]},"data":")", "a.pdf"},
        {R"({"name":"outer.pdf","file":{"name":"inner.pdf","data":")", "inner.pdf"},
        // The window began inside a string with braces and a quoted key in it.
        {R"(d } \"name\": \"x.pdf\" { ","name":"real.pdf","data":")", "real.pdf"},
    });
}

TEST(SenderName, JsonNamesOfOtherObjectsAreNotTaken) {
    ExpectSenderNames({
        {R"([{"name":"a.pdf","data":"JVBE..."},{"data":")", ""},
        {R"({"name":"a.pdf","file":{"data":")", ""},
        {R"({"name":"a.pdf","parts":[")", ""},
        // Not a key, or no string value.
        {R"({"title":"name","data":")", ""},
        {R"({"tags":["name","x.pdf"],"data":")", ""},
        {R"({"say \"name":"x.pdf","data":")", ""},
        {R"({"name":null,"data":")", ""},
        {R"({"name":")", ""},
        {R"({"name":"a.pdf",")", ""},
        {R"({"FileName":"a.pdf","data":")", ""},
    });
}

TEST(SenderName, XmlAttributeOfTheElementThatHoldsTheData) {
    ExpectSenderNames({
        {R"(<attachment filename="x.pdf" type="application/pdf">)", "x.pdf"},
        {"<doc fileName='y.pdf'>\r\n  ", "y.pdf"},
        {R"(<file filename="z.pdf"><![CDATA[)", "z.pdf"},
        {"<file\n  filename = \"z.pdf\"\n>\n<![CDATA[\n", "z.pdf"},
        {R"(<f filename="a&amp;b &lt;&gt;&quot;&apos; &#233;&#x20AC;&#x1F600;&foo;.pdf">)",
         "a&b <>\"' \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80&foo;.pdf"},
        {R"(<f filename="a>b.pdf">)", "a>b.pdf"},
        // Earlier elements, text before the data, and a tag cut at the window's start.
        {R"(<f filename="old.pdf"/><data>)", ""},
        {R"(<f filename="old.pdf">x</f><data>)", ""},
        {R"(<f filename="a.pdf"><data>)", ""},
        {R"(<f filename="a.pdf">text )", ""},
        {R"(<f filename="a.pdf"/>)", ""},
        {R"( filename="a.pdf">)", ""},
        {R"(<f name="a.pdf">)", ""},
    });
}

TEST(SenderName, ContentLocationWhenItNamesAFile) {
    const std::string related =
        "--b\r\nContent-Type: text/html\r\nContent-Location: https://h/page.html\r\n\r\n<p>\r\n";
    ExpectSenderNames({
        {Part("Content-Location: https://host/dir/report.pdf"), "report.pdf"},
        {Part("Content-Location: file:///C:/Users/x/report.pdf"), "report.pdf"},
        {Part("Content-Location: report.pdf"), "report.pdf"},
        {Part(R"(Content-Location: C:\Users\x\report.pdf)"), "report.pdf"},
        {"content-location: lf.pdf\n\n", "lf.pdf"},
        // Percent-decoded, without query and fragment.
        {Part("Content-Location: https://h/a/Rechnung%20M%C3%A4rz.pdf?dl=1#page=2"),
         "Rechnung M\xC3\xA4rz.pdf"},
        {Part("Content-Location: https://h/scan.pdf#x/y.txt"), "scan.pdf"},
        // Folded: the folding's blanks are no part of the URL.
        {Part("Content-Location:\r\n https://host/a/very/long/\r\n\tpath/scan.pdf"), "scan.pdf"},
        {Part("Content-Location: =?utf-8?q?https=3A//h/a/b/Jahres?=\r\n"
              " =?utf-8?q?bericht=25202026=2Epdf=3Fdl=3D1?="),
         "Jahresbericht 2026.pdf"},
        // The part's filename= or name= wins, wherever it stands.
        {Part("Content-Location: loc.pdf\r\nContent-Disposition: attachment; filename=disp.pdf"),
         "disp.pdf"},
        {"Content-Type: application/pdf; name=type.pdf\r\n"
         "Content-Location: https://h/loc.pdf\r\n\r\n",
         "type.pdf"},
        {Part("Content-Disposition: inline\r\nContent-Location: https://h/loc.pdf"), "loc.pdf"},
        {related + "--b\r\n" + Part("Content-Location: https://h/doc.pdf"), "doc.pdf"},
        // A directory, a host, a query, a URL with no path of its own, a name without extension.
        {Part("Content-Location: https://host/dir/"), ""},
        {Part("Content-Location: https://example.com"), ""},
        {Part("Content-Location: https://example.com?f=a.pdf"), ""},
        {Part("Content-Location: https://h/download?file=x.pdf"), ""},
        {Part("Content-Location: cid:part1.abc@example.com"), ""},
        {Part("Content-Location: https://h/dir/README"), ""},
        {Part("Content-Location: https://h/.profile"), ""},
        {Part("Content-Location: https://h/v1.2"), ""},
        // Another part's, another header's, or a header that text follows.
        {related + "--b\r\nContent-Transfer-Encoding: base64\r\n\r\n", ""},
        {"X-Content-Location: a.pdf\r\n\r\n", ""},
        {"Content-Location: a.pdf\r\n\r\nsee the file:\r\n", ""},
    });
}

TEST(SenderName, YamlKeyOfTheEntryThatHoldsTheData) {
    ExpectSenderNames({
        {"doc.pdf: ", "doc.pdf"},
        {"doc.pdf: \"", "doc.pdf"},
        {"doc.pdf: '", "doc.pdf"},
        {"my doc.pdf:   ", "my doc.pdf"},
        {"doc.pdf: &a !!binary ", "doc.pdf"},
        // Block scalars, as YAML tools write binary data; blank lines before the data.
        {"doc.pdf: !!binary |\n  ", "doc.pdf"},
        {"doc.pdf: |\r\n  ", "doc.pdf"},
        {"doc.pdf: >-\n    ", "doc.pdf"},
        {"doc.pdf: !<tag:yaml.org,2002:binary> |2 # PDF\n  ", "doc.pdf"},
        {"doc.pdf: |\n\n  \n  ", "doc.pdf"},
        {"attachments:\n  report.pdf:\n    ", "report.pdf"},
        {"report.pdf:\n  \"", "report.pdf"},
        // Quoted keys, their escapes undone.
        {"\"my doc.pdf\": |\n  ", "my doc.pdf"},
        {"'it''s.pdf': ", "it's.pdf"},
        {R"("caf\xE9 \u20AC \U0001F600 \"q\".pdf" : )",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\".pdf"},
        // Items of a sequence, nested in a mapping.
        {"files:\n  - scan.pdf: !!binary |\n      ", "scan.pdf"},
        {"- - a.pdf: ", "a.pdf"},
        {"mail:\n  to: x@example.org\n  scan.pdf: ", "scan.pdf"},
        // Keys that are no file names.
        {"data: ", ""},
        {"content: |\n  ", ""},
        {".profile: ", ""},
        {"v1.2: ", ""},
        // A key higher up, or one before.
        {"report.pdf:\n  data: |\n    ", ""},
        {"report.pdf:\n  content: ", ""},
        {"files:\n  report.pdf:\n    - ", ""},
        {"a.pdf: JVBERi0=\ndata: ", ""},
        {"a.pdf: |\n  JVBERi0=\n  ", ""},
        // The data no deeper than its key, or no YAML before it.
        {"doc.pdf: |\n", ""},
        {"- doc.pdf: |\n  ", ""},
        {"doc.pdf: text |\n  ", ""},
        {"doc.pdf: |\n  \"", ""},
        {"doc.pdf:\"", ""},
        {"# doc.pdf: ", ""},
        {"x: doc.pdf: ", ""},
        {"a #b.pdf: ", ""},
        {"\"doc.pdf: ", ""},
        {"\"bad\\q.pdf\": ", ""},
        // JSON is YAML too: an object that holds the data keeps JSON's rule.
        {R"({"name": "a.pdf", "b.pdf": ")", "a.pdf"},
        {"{\n  \"name\": \"a.pdf\",\n  \"b.pdf\": \"", "a.pdf"},
        {"{\n  \"name\": \"a.pdf\",\n  \"data\": \"", "a.pdf"},
    });
}

TEST(SenderName, YamlKeyOnALineTheWindowCuts) {
    const struct {
        std::string before;
        std::uint64_t at;
        std::string output;
    } rows[] = {
        {"doc.pdf: ", 0, "doc.pdf"},         {"doc.pdf: ", 7, ""},
        {"doc.pdf: |\n  ", 7, ""},           {"x\ndoc.pdf: ", 7, "doc.pdf"},
        {"x\ndoc.pdf: |\n  ", 7, "doc.pdf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SenderName(std::nullopt, r.before, r.at), r.output) << r.before << " " << r.at;
}

TEST(SenderName, TheNameNearestTheDataWins) {
    ExpectSenderNames({
        {"", ""},
        {"JVBERi0x", ""},
        {"Here it is:\r\n\r\n", ""},
        // A JSON text inside a mail part.
        {"Content-Type: application/json; name=\"answer.json\"\r\n\r\n"
         R"({"fileName":"doc.pdf","data":")",
         "doc.pdf"},
        // An XML element inside a JSON string.
        {R"({"name":"a.pdf","x":"<f filename='b.pdf'>)", "b.pdf"},
    });
}

// The name that the text read last gives the document in `source` (its Base64 text begins with
// "JVBERi0"), when the text comes in chunks of `chunk` bytes and the name is asked for while the
// chunk that holds the document's first character is shown, as the readings do.
std::string NameInChunks(const std::string& source, std::size_t chunk) {
    test::TMemoryStream stream;
    stream.WriteBuffer(source.data(), source.size());
    stream.SetPosition(0);
    TextSource text(stream);
    std::vector<std::uint8_t> buffer(chunk);
    std::string all;
    for (std::size_t n; (n = text.Stream().Read(buffer.data(), chunk)) > 0;)
        all.append(reinterpret_cast<const char*>(buffer.data()), n);
    const auto data = static_cast<std::int64_t>(all.find("JVBERi0"));
    text.Stream().SetPosition(0);
    RecentText recent(&text);
    std::string name = "<not asked>";
    std::int64_t raw = 0;
    for (std::size_t n; (n = text.Stream().Read(buffer.data(), chunk)) > 0;) {
        recent.Show(buffer.data(), n, raw);
        if (data >= raw && data < raw + static_cast<std::int64_t>(n))
            name = recent.NameBefore(data, 0);
        recent.Keep();
        raw += static_cast<std::int64_t>(n);
    }
    return name;
}

TEST(RecentText, NamesWhereverTheChunksEnd) {
    const std::string data = "JVBERi0xLjQKJeLjz9MK\r\n";
    const std::string signedPart =
        "--b\r\nContent-Type: application/pdf\r\n"
        "Content-Disposition: attachment;\r\n filename=\"signed.pdf\"\r\n" +
        test::MailSignatures(8 << 10) + "\r\n" + data;
    const std::string json =
        "{\"name\":\"Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC\xF0\x9F\x98\x80.pdf\",\"data\":\"" +
        data;
    const std::string jsonName =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC\xF0\x9F\x98\x80.pdf";
    const Row rows[] = {
        {signedPart, "signed.pdf"},
        {test::Utf16(signedPart, false), "signed.pdf"},
        {json, jsonName},
        {test::Utf16(json, false), jsonName},
        {test::Utf16(json, true), jsonName},
        // A lone surrogate is "_".
        {test::Utf16("{\"name\":\"a\xED\xA0\x80"
                     "b.pdf\",\"data\":\"" +
                         data,
                     true),
         "a_b.pdf"},
        // The next part's boundary: its data has no name.
        {"Content-Type: application/pdf; name=first.pdf\r\n\r\nAAAA\r\n--b\r\n" +
             test::MailSignatures(8 << 10) + "\r\n" + data,
         ""},
        {Joined({"Content-Disposition: attachment; filename=\"folded.pdf\"",
                 Repeat(";\r\n\tx=\"" + std::string(60, 'p') + "\"", 128), "\r\n\r\n", data}),
         "folded.pdf"},
    };
    for (const Row& r : rows)
        for (const std::size_t chunk : {1, 2, 3, 5, 61, 4096, 1 << 20})
            EXPECT_EQ(NameInChunks(r.input, chunk), r.output)
                << r.input.substr(0, 40) << " " << chunk;
}

TEST(RecentText, YamlAndLocationNamesWhereverTheChunksEnd) {
    const std::string data = "JVBERi0xLjQKJeLjz9MK\n";
    const std::string longLine = Repeat("x", 8 << 10);
    const Row rows[] = {
        {"doc.pdf: !!binary |\n  " + data, "doc.pdf"},
        {"doc.pdf: " + data, "doc.pdf"},
        {test::Utf16("caf\xC3\xA9.pdf: |\r\n  " + data, true), "caf\xC3\xA9.pdf"},
        // The window begins after a long line: its end is a key's line start no more.
        {"note: " + longLine + "\nb.pdf: " + data, "b.pdf"},
        {"note: " + longLine + " b.pdf: " + data, ""},
        {"--b\r\nContent-Type: application/pdf\r\nContent-Location: https://h/d/loc.pdf\r\n" +
             test::MailSignatures(8 << 10) + "\r\n" + data,
         "loc.pdf"},
    };
    for (const Row& r : rows)
        for (const std::size_t chunk : {1, 3, 61, 4096, 1 << 20})
            EXPECT_EQ(NameInChunks(r.input, chunk), r.output)
                << r.input.substr(0, 40) << " " << chunk;
}

TEST(SafeFileName, HostileNames) {
    const Row rows[] = {
        {"report.pdf", "report.pdf"},
        {"report", "report.pdf"},
        {"a.txt", "a.txt.pdf"},
        {"Scan.PDF", "Scan.PDF"},
        {"Rechnung f\xC3\xBCr M\xC3\xA4rz", "Rechnung f\xC3\xBCr M\xC3\xA4rz.pdf"},
        // Only the last path component, by either delimiter.
        {"../../etc/passwd", "passwd.pdf"},
        {"/etc/cron.d/x.pdf", "x.pdf"},
        {R"(C:\Windows\x.pdf)", "x.pdf"},
        {"C:x.pdf", "C_x.pdf"},
        {R"(a<b>c:d"e|f?g*h.pdf)", "a_b_c_d_e_f_g_h.pdf"},
        // Device names, whatever follows their first dot.
        {"CON.pdf", "_CON.pdf"},
        {"con", "_con.pdf"},
        {"LPT1.txt", "_LPT1.txt.pdf"},
        {"nul.tar.pdf", "_nul.tar.pdf"},
        {"aux .x.pdf", "_aux .x.pdf"},
        {"CON .pdf", "_CON.pdf"},
        {"com\xC2\xB9.pdf", "_com\xC2\xB9.pdf"},
        {"conin$", "_conin$.pdf"},
        {"console.pdf", "console.pdf"},
        {"COM10.pdf", "COM10.pdf"},
        {"LPT.pdf", "LPT.pdf"},
        // Controls and the characters that disguise a name go.
        {"a\r\nb\x1B[31m.pdf", "ab[31m.pdf"},
        {"\xE2\x80\xAE"
         "fdp.exe",
         "fdp.exe.pdf"},
        {"a\xE2\x80\xA8"
         "b\xC2\x85"
         "c\x7F\xE2\x81\xA6"
         "d\t.pdf",
         "abcd.pdf"},
        // Invisible characters, with which two names look the same, and direction marks.
        {"a\xE2\x80\x8B"  // zero-width space
         "b\xE2\x80\x8C"  // zero-width non-joiner
         "c\xE2\x80\x8D"  // zero-width joiner
         "d.pdf",
         "abcd.pdf"},
        {"\xEF\xBB\xBFscan.pdf", "scan.pdf"},  // byte-order mark
        {"x\xE2\x81\xA0y\xE2\x81\xA4.pdf", "xy.pdf"},  // word joiner, invisible plus
        {"\xE2\x80\x8E"  // left-to-right mark
         "r\xE2\x80\x8F"  // right-to-left mark
         "t\xD8\x9C.pdf",  // Arabic letter mark
         "rt.pdf"},
        // Visible characters beside them stay.
        {"\xE2\x80\x8A\xE2\x80\x90\xE2\x81\xA5.pdf", "\xE2\x80\x8A\xE2\x80\x90\xE2\x81\xA5.pdf"},
        // Leading dots, dashes and blanks; trailing dots and blanks.
        {".hidden.pdf", "hidden.pdf"},
        {"-rf.pdf", "rf.pdf"},
        {" - .x", "x.pdf"},
        {"name. . .pdf", "name.pdf"},
        {"x.pdf. ", "x.pdf"},
        {"\x01.x", "x.pdf"},
        // Invalid UTF-8: one "_" for each ill-formed piece.
        {"caf\xE9.pdf", "caf_.pdf"},
        {"\xC0\xAF.pdf", "__.pdf"},
        {"\xED\xA0\x80.pdf", "___.pdf"},
        {"\xF4\x90\x80\x80.pdf", "____.pdf"},
        {"\xE2\x82.pdf", "_.pdf"},
        {"\xF0\x9F\x98x", "_x.pdf"},
        {"\xFF", "_.pdf"},
        // Nothing left.
        {"", ""},
        {".pdf", ""},
        {"...", ""},
        {"/", ""},
        {"--", ""},
        {" . - .PDF", ""},
        {"a/", ""},
        {"\x1B\r\n", ""},
    };
    for (const Row& r : rows) {
        const std::string safe = SafeFileName(r.input);
        EXPECT_EQ(safe, r.output) << r.input;
        EXPECT_EQ(SafeFileName(safe), safe) << r.input;
    }
}

TEST(SafeFileName, LongNamesAreCutAtACharacterBoundary) {
    const std::string as = Repeat("a", 1000);
    const Row rows[] = {
        {as, Repeat("a", 196) + ".pdf"},
        {as + ".PDF", Repeat("a", 196) + ".PDF"},
        {Repeat("\xC3\xA9", 1000), Repeat("\xC3\xA9", 98) + ".pdf"},
        {Repeat("\xE2\x82\xAC", 1000), Repeat("\xE2\x82\xAC", 65) + ".pdf"},
        {Joined({"a", Repeat("\xE2\x82\xAC", 1000)}),
         Joined({"a", Repeat("\xE2\x82\xAC", 65), ".pdf"})},
        {Repeat("\xF0\x9F\x98\x80", 1000), Repeat("\xF0\x9F\x98\x80", 49) + ".pdf"},
        // The blanks and dots the cut leaves at the end go too.
        {Repeat("a", 195) + " ." + as, Repeat("a", 195) + ".pdf"},
        // A device name, whether it stood there before the cut or the cut left it.
        {Joined({"CON.", as}), Joined({"_CON.", Repeat("a", 191), ".pdf"})},
        {Joined({"CON", Repeat(" ", 300), "x"}), "_CON.pdf"},
    };
    for (const Row& r : rows) {
        const std::string safe = SafeFileName(r.input);
        EXPECT_EQ(safe, r.output) << r.input.substr(0, 8);
        EXPECT_LE(safe.size(), kMaxNameBytes);
    }
}

TEST(NumberedName, NumberBeforeTheExtension) {
    const struct {
        std::string safe;
        unsigned n;
        std::string output;
    } rows[] = {
        {"x.pdf", 2, "x (2).pdf"},
        {"Scan.PDF", 10, "Scan (10).PDF"},
        {"a.tar.pdf", 4294967295u, "a.tar (4294967295).pdf"},
        {"_CON.pdf", 3, "_CON (3).pdf"},
        // The first of a name is the name itself.
        {"x.pdf", 1, "x.pdf"},
        {"", 2, ""},
        // A name not yet safe is made safe first.
        {"CON", 2, "_CON (2).pdf"},
        // The stem makes room for the number, at a character boundary.
        {Repeat("a", 196) + ".pdf", 2, Repeat("a", 192) + " (2).pdf"},
        {Repeat("\xC3\xA9", 98) + ".pdf", 2, Repeat("\xC3\xA9", 96) + " (2).pdf"},
        {Repeat("\xE2\x82\xAC", 65) + ".pdf", 12, Repeat("\xE2\x82\xAC", 63) + " (12).pdf"},
        {Repeat("a", 191) + " " + Repeat("b", 4) + ".pdf", 2, Repeat("a", 191) + " (2).pdf"},
    };
    for (const auto& r : rows) {
        const std::string numbered = NumberedName(r.safe, r.n);
        EXPECT_EQ(numbered, r.output) << r.safe << " " << r.n;
        EXPECT_LE(numbered.size(), kMaxNameBytes);
    }
}

// A name in each charset that mails name them in. Written by Python's email package:
// email.header.Header(name, charset).encode() and email.utils.encode_rfc2231(name, charset), with
// Shift_JIS kept as named (Python would write it as ISO-2022-JP). The labels "eucgb2312_cn" and
// "big5_tw" are Python's own.
struct CharsetRow {
    std::string encodedWord;  // RFC 2047
    std::string extended;     // RFC 2231
    std::string name;         // in UTF-8
};

const CharsetRow kCharsetRows[] = {
    {"=?iso-2022-jp?b?GyRCQEE1YT1xGyhCIDIwMjYbJEJHLxsoQi5wZGY=?=",
     "iso-2022-jp''%1B%24B%40A5a%3Dq%1B%28B%202026%1B%24BG%2F%1B%28B.pdf",
     "\xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8 2026\xE5\xB9\xB4.pdf"},
    {"=?shift_jis?b?jKmQz4+RILbAtsUucGRm?=", "shift_jis''%8C%A9%90%CF%8F%91%20%B6%C0%B6%C5.pdf",
     "\xE8\xA6\x8B\xE7\xA9\x8D\xE6\x9B\xB8 \xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85.pdf"},
    {"=?koi8-r?b?896j1C3GwcvU1dLBLnBkZg==?=", "koi8-r''%F3%DE%A3%D4-%C6%C1%CB%D4%D5%D2%C1.pdf",
     "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82-\xD1\x84\xD0\xB0\xD0\xBA\xD1\x82\xD1\x83\xD1\x80\xD0\xB0"
     ".pdf"},
    {"=?windows-1251?b?xO7j7uLu8CC5NS5wZGY=?=", "windows-1251''%C4%EE%E3%EE%E2%EE%F0%20%B95.pdf",
     "\xD0\x94\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x80 \xE2\x84\x96"
     "5.pdf"},
    {"=?eucgb2312_cn?b?t6LGsSCxqLjmLnBkZg==?=", "gb2312''%B7%A2%C6%B1%20%B1%A8%B8%E6.pdf",
     "\xE5\x8F\x91\xE7\xA5\xA8 \xE6\x8A\xA5\xE5\x91\x8A.pdf"},
    {"=?gbk?b?us/NrCCwbMaxLnBkZg==?=", "gbk''%BA%CF%CD%AC%20%B0l%C6%B1.pdf",
     "\xE5\x90\x88\xE5\x90\x8C \xE7\x99\xBC\xE7\xA5\xA8.pdf"},
    {"=?big5_tw?b?s/i7+bPmLnBkZg==?=", "big5''%B3%F8%BB%F9%B3%E6.pdf",
     "\xE5\xA0\xB1\xE5\x83\xB9\xE5\x96\xAE.pdf"},
    {"=?iso-8859-2?q?Za=BF=F3=B3=E6_g=EA=B6l=B1_ja=BC=F1=2Epdf?=",
     "iso-8859-2''Za%BF%F3%B3%E6%20g%EA%B6l%B1%20ja%BC%F1.pdf",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84.pdf"},
    {"=?utf-8?b?w5xiZXJzaWNodCBNw6RyeiDigqwucGRm?=",
     "utf-8''%C3%9Cbersicht%20M%C3%A4rz%20%E2%82%AC.pdf",
     "\xC3\x9C"
     "bersicht M\xC3\xA4rz \xE2\x82\xAC.pdf"},
    {"=?iso-8859-1?q?R=E9sum=E9=2Epdf?=", "iso-8859-1''R%E9sum%E9.pdf", "R\xC3\xA9sum\xC3\xA9.pdf"},
};

TEST(SenderName, NamesInEachCharset) {
    for (const CharsetRow& r : kCharsetRows) {
        EXPECT_EQ(
            SenderName(Part("Content-Disposition: attachment; filename=\"" + r.encodedWord + "\"")),
            r.name)
            << r.encodedWord;
        EXPECT_EQ(SenderName(Part("Content-Disposition: attachment; filename*=" + r.extended)),
                  r.name)
            << r.extended;
    }
}

// Charsets under other labels, in any case, with a language; the bytes from Python's codecs.
TEST(SenderName, CharsetLabels) {
    const std::string estimate = "\xEA\xB2\xAC\xEC\xA0\x81\xEC\x84\x9C.pdf";
    const std::string emoji = "ab\xE2\x82\xAC\xF0\x9F\x98\x80.pdf";
    ExpectSenderNames({
        {Part("Content-Type: application/pdf; name=\"=?SHIFT_JIS?B?jKmQz4+RILbAtsUucGRm?=\""),
         kCharsetRows[1].name},
        {Part("Content-Type: application/pdf; name=\"=?x-sjis?b?jKmQz4+RILbAtsUucGRm?=\""),
         kCharsetRows[1].name},
        {Part("Content-Type: application/pdf; name=\"=?KOI8-R*ru?b?896j1C3GwcvU1dLBLnBkZg==?=\""),
         kCharsetRows[2].name},
        {Part("Content-Disposition: attachment; "
              "filename*=CP1251'ru'%C4%EE%E3%EE%E2%EE%F0%20%B95.pdf"),
         kCharsetRows[3].name},
        {Part("Content-Type: application/pdf; name=\"=?GB2312?B?t6LGsSCxqLjmLnBkZg==?=\""),
         kCharsetRows[4].name},
        {Part("Content-Type: application/pdf; name=\"=?Big5?B?s/i7+bPmLnBkZg==?=\""),
         kCharsetRows[6].name},
        {Part("Content-Type: application/pdf; name=\"=?ks_c_5601-1987?B?sN/A+7ytLnBkZg==?=\""),
         estimate},
        {Part("Content-Type: application/pdf; name=\"=?EUC-JP?B?wMG14b3xII62jsUucGRm?=\""),
         "\xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8 \xEF\xBD\xB6\xEF\xBE\x85.pdf"},
        {Part("Content-Type: application/pdf; name=\"=?gb18030?B?t6LGsSAyMDI2xOoucGRm?=\""),
         "\xE5\x8F\x91\xE7\xA5\xA8 2026\xE5\xB9\xB4.pdf"},
        // UTF-16 and UTF-32: big endian where neither the label nor a byte order mark says.
        {Part("Content-Type: application/pdf; name=\"=?utf-16?B?AGEAYiCs2D3eAAAuAHAAZABm?=\""),
         emoji},
        {Part("Content-Type: application/pdf; name=\"=?UTF-16LE?B?YQBiAKwgPdgA3i4AcABkAGYA?=\""),
         emoji},
        {Part("Content-Type: application/pdf; "
              "name=\"=?utf-16?B?//5hAGIArCA92ADeLgBwAGQAZgA=?=\""),
         emoji},
        {Part("Content-Type: application/pdf; "
              "name=\"=?utf-32?B?AAAAYQAAAGIAACCsAAH2AAAAAC4AAABwAAAAZAAAAGY=?=\""),
         emoji},
    });
}

// Bytes that are no text in their charset, or in a charset not known: the ASCII stays, each run
// of others is "_".
TEST(SenderName, UnreadableBytes) {
    ExpectSenderNames({
        {Part(R"(Content-Disposition: attachment; filename="=?x-unknown?Q?a=C1=C2b=C3.pdf?=")"),
         "a_b_.pdf"},
        {Part("Content-Disposition: attachment; filename*=x-unknown''%A4%B3%A4%EC.pdf"), "_.pdf"},
        // A Shift_JIS lead byte before a blank, which no character continues with.
        {Part(R"(Content-Disposition: attachment; filename="=?shift_jis?Q?=8C=A9=8C_x.pdf?=")"),
         "\xE8\xA6\x8B_ x.pdf"},
        // Big5 cut off inside a character.
        {Part("Content-Disposition: attachment; filename*=big5''ab.pdf%B3"), "ab.pdf_"},
        // Half a JIS X 0208 character, and an escape to a set that ISO-2022-JP lacks.
        {Part(R"(Content-Disposition: attachment; filename="=?iso-2022-jp?Q?a=1B$B!=1B(Bb.pdf?=")"),
         "a_b.pdf"},
        // A lone surrogate, and an odd byte at the end.
        {Part("Content-Disposition: attachment; filename*=utf-16le''a%00%00%D8b%00.%00x"), "a_b._"},
    });
}

// The names of each charset through a whole run with -n.
TEST(KeepNames, NamesInEachCharset) {
    const test::Bytes doc = test::MakeDocument(400, 5);
    const std::string data = test::WrapLines(test::EncodeBase64(doc), 76, "\r\n");
    for (const CharsetRow& r : kCharsetRows) {
        for (const std::string& disposition :
             {"filename=\"" + r.encodedWord + "\"", "filename*=" + r.extended}) {
            SCOPED_TRACE(disposition);
            test::TempDir dir;
            std::filesystem::create_directory(dir / "out");
            test::WriteFile(dir / "mail.eml",
                            "--b\r\n" + Part("Content-Disposition: attachment; " + disposition) +
                                data + "\r\n--b--\r\n");
            const auto run =
                test::RunCli({"-n", "-d", test::Utf8(dir / "out"), test::Utf8(dir / "mail.eml")});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::vector<std::string> names = test::FileNames(dir / "out");
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0], r.name);
            EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(names[0])), doc);
        }
    }
}

}  // namespace
}  // namespace b64pdf
