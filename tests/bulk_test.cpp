// Many files at a time: an output directory, the sender's file names, the summary of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Repeat;
using test::RunCli;
using test::TempDir;
using test::Utf16;
using test::Utf8;

// A mail part with the given headers (each ended by CR LF) that holds `document`.
std::string Part(const std::string& headers, const Bytes& document) {
    return "--b\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" +
           test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
}

// A saved mail: a text part, then `parts`.
std::string Mail(const std::vector<std::string>& parts) {
    std::string mail =
        "From: office@example.org\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n\r\nThe scans.\r\n";
    for (const auto& part : parts) mail += part + "\r\n";
    return mail + "--b--\r\n";
}

std::string Attachment(const std::string& disposition, const Bytes& document) {
    return Part(
        "Content-Type: application/pdf\r\nContent-Disposition: attachment; " + disposition + "\r\n",
        document);
}

// Whether the file system of `dir` takes names that differ only in case for one.
bool IgnoresCase(const fs::path& dir) {
    test::WriteFile(dir / "case-probe", std::string("x"));
    const bool ignores = fs::exists(dir / "CASE-PROBE");
    fs::remove(dir / "case-probe");
    return ignores;
}

// Whether `name` is STEM_hh_nn_ss_zzz_.pdf, or with a serial number before ".pdf".
bool IsStamped(const std::string& name, const std::string& stem = "") {
    constexpr std::string_view kShape = "_00_00_00_000_";
    if (name.size() < kShape.size() + 4 || name.compare(name.size() - 4, 4, ".pdf") != 0)
        return false;
    std::size_t end = name.size() - 4;
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])) != 0) --end;
    if (end < kShape.size() || name[end - 1] != '_') return false;
    const std::size_t start = end - kShape.size();
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[start + i])) != 0;
        if (kShape[i] == '_' ? name[start + i] != '_' : !digit) return false;
    }
    return stem.empty() || name.substr(0, start) == stem;
}

// Each kind of source names its document in its own way; the output takes that name.
TEST(KeepNames, EachKindOfSourceGivesItsName) {
    // Zeros after the header: "A"s in its Base64, so that URL-safe text shows the header well
    // before its first "-" or "_".
    Bytes doc = test::MakeDocument(2000, 1);
    doc.insert(doc.begin() + 9, 300, 0);
    const std::string b64 = test::EncodeBase64(doc);
    std::string urlSafe = b64;
    std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
    std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
    const Bytes other = test::MakeDocument(3000, 12);
    const Bytes cut(other.begin(), other.begin() + 1500);
    const struct {
        const char* what;
        std::string source;
        std::string name;  // "" for the time-stamped name
    } cases[] = {
        {"quoted filename", Mail({Attachment("filename=\"Invoice 2026-12.pdf\"", doc)}),
         "Invoice 2026-12.pdf"},
        {"token filename", Mail({Attachment("filename=report.pdf", doc)}), "report.pdf"},
        {"RFC 2231 with a charset",
         Mail({Attachment("filename*=UTF-8''Rechnung%20M%C3%A4rz.pdf", doc)}),
         "Rechnung M\xC3\xA4rz.pdf"},
        {"RFC 2231 continuations",
         Mail({Attachment("\r\n filename*0*=UTF-8''%C3%A9t;\r\n filename*1*=%C3%A9.pdf", doc)}),
         "\xC3\xA9t\xC3\xA9.pdf"},
        {"RFC 2047 encoded word", Mail({Attachment("filename=\"=?UTF-8?B?w6l0w6kucGRm?=\"", doc)}),
         "\xC3\xA9t\xC3\xA9.pdf"},
        {"Content-Type name only",
         Mail({Part("Content-Type: application/pdf; name=\"scan.pdf\"\r\n", doc)}), "scan.pdf"},
        {"filename before name",
         Mail({Part("Content-Type: application/pdf; name=\"type.pdf\"\r\n"
                    "Content-Disposition: attachment; filename=\"disposition.pdf\"\r\n",
                    doc)}),
         "disposition.pdf"},
        {"a part without a name, after a named text part", Mail({Part("", doc)}), ""},
        {"JSON fileName", "{\"fileName\":\"a.pdf\",\"size\":12,\"data\":\"" + b64 + "\"}", "a.pdf"},
        {"JSON filename", "{\"id\":7,\"filename\":\"b.pdf\",\"content\":\"" + b64 + "\"}", "b.pdf"},
        {"JSON name with escapes", "{\"name\":\"caf\\u00e9\\/x.pdf\",\"data\":\"" + b64 + "\"}",
         "x.pdf"},
        {"JSON name of an earlier object",
         "[{\"name\":\"other.pdf\",\"data\":\"\"},{\"data\":\"" + b64 + "\"}]", ""},
        {"XML filename attribute",
         "<doc><file filename=\"x &amp; y.pdf\" type=\"pdf\">" + b64 + "</file></doc>",
         "x & y.pdf"},
        {"plain Base64", b64, ""},
        // Names in UTF-16 text keep their characters, within the BMP and past it.
        {"UTF-16LE mail",
         Utf16(Mail({Attachment("filename=\"\xC3\x9C"
                                "bersicht.pdf\"",
                                doc)}),
               false),
         "\xC3\x9C"
         "bersicht.pdf"},
        {"UTF-16BE JSON",
         Utf16("{\"name\":\"Gr\xC3\xBC\xC3\x9F"
               "e \xE2\x82\xAC\xF0\x9F\x98\x80.pdf\",\"data\":\"" +
                   b64 + "\"}",
               true),
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\xF0\x9F\x98\x80.pdf"},
        // However many header bytes stand between the name and the data.
        {"8 KiB of signatures after Content-Disposition",
         Mail({Part("Content-Type: application/pdf\r\n"
                    "Content-Disposition: attachment; filename=\"signed.pdf\"\r\n" +
                        test::MailSignatures(8 << 10),
                    doc)}),
         "signed.pdf"},
        {"a folded Content-Disposition of 8 KiB",
         Mail({Part("Content-Type: application/pdf\r\n"
                    "Content-Disposition: attachment; filename=\"folded.pdf\"" +
                        Repeat(";\r\n x-padding=\"" + std::string(60, 'p') + "\"", 128) + "\r\n",
                    doc)}),
         "folded.pdf"},
        // A document that begins and is cut off gives its name back: URL-safe text read first in
        // the standard alphabet (cut off at its first "-" or "_"), and a cut-off attachment.
        {"URL-safe JSON", "{\"name\":\"url.pdf\",\"data\":\"" + urlSafe + "\"}", "url.pdf"},
        {"a cut-off document of the same name before",
         Mail({Attachment("filename=x.pdf", cut), Attachment("filename=x.pdf", doc)}), "x.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "out");
        test::WriteFile(dir / "source.txt", c.source);
        const auto r = RunCli({"-n", "-d", Utf8(dir / "out"), Utf8(dir / "source.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto names = test::FileNames(dir / "out");
        ASSERT_EQ(names.size(), 1u);
        if (c.name.empty())
            EXPECT_TRUE(IsStamped(names[0])) << names[0];
        else
            EXPECT_EQ(names[0], c.name);
        EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(names[0])), doc);
        EXPECT_EQ(r.out, Utf8(dir / "out" / test::FromUtf8(names[0])) + "\n");
    }
}

// Names meant to reach outside the directory, to name a device, or to disguise themselves: the
// file lands in the directory under a safe name, and nothing else is made anywhere.
TEST(KeepNames, HostileNamesAreMadeSafe) {
    const Bytes doc = test::MakeDocument(500, 2);
    const std::string b64 = test::EncodeBase64(doc);
    const auto json = [&](const std::string& name) {
        return "{\"fileName\":\"" + name + "\",\"data\":\"" + b64 + "\"}";
    };
    const auto mime = [&](const std::string& name) {
        return Mail({Attachment("filename=\"" + name + "\"", doc)});
    };
    const std::string longName(1000, 'a');
    std::string longWide;
    for (int i = 0; i < 500; ++i) longWide += "\xC3\xA9";
    const struct {
        std::string source;
        std::string name;  // "" for the time-stamped name
    } cases[] = {
        {mime("../../etc/passwd"), "passwd.pdf"},
        {mime("/etc/cron.d/x.pdf"), "x.pdf"},
        {json("C:\\\\Windows\\\\x.pdf"), "x.pdf"},
        {json("..\\\\..\\\\boot.ini"), "boot.ini.pdf"},
        {mime("CON.pdf"), "_CON.pdf"},
        {mime("nul"), "_nul.pdf"},
        {json("com1.txt"), "_com1.txt.pdf"},
        {mime("=?UTF-8?Q?a=0D=0Ab.pdf?="), "ab.pdf"},
        {json("\\u001b[31mred\\u001b[0m.pdf"), "[31mred[0m.pdf"},
        {json("what?<is>|this*.pdf"), "what__is__this_.pdf"},
        {mime(".hidden.pdf"), "hidden.pdf"},
        {mime("-rf.pdf"), "rf.pdf"},
        {mime(longName), std::string(196, 'a') + ".pdf"},
        {json(longWide), longWide.substr(0, 196) + ".pdf"},
        {mime(""), ""},
        {mime("..."), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "a");
        fs::create_directory(dir / "a" / "out");
        test::WriteFile(dir / "a" / "source.txt", c.source);
        const auto r = RunCli({"--keep-names", "--output-dir=" + Utf8(dir / "a" / "out"),
                               Utf8(dir / "a" / "source.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto names = test::FileNames(dir / "a" / "out");
        ASSERT_EQ(names.size(), 1u);
        if (c.name.empty())
            EXPECT_TRUE(IsStamped(names[0])) << names[0];
        else
            EXPECT_EQ(names[0], c.name);
        EXPECT_LE(names[0].size(), 200u);
        EXPECT_EQ(test::ReadFile(dir / "a" / "out" / test::FromUtf8(names[0])), doc);
        EXPECT_EQ(test::FileNames(dir.Path()), std::vector<std::string>{"a"});
        EXPECT_EQ(test::FileNames(dir / "a"), (std::vector<std::string>{"out", "source.txt"}));
    }
}

// A name that is taken, by a file of the user's or by an earlier document of the run, gets a
// number; nothing is replaced.
TEST(KeepNames, TakenNamesGetANumber) {
    TempDir dir;
    fs::create_directory(dir / "out");
    test::WriteFile(dir / "out" / "report.pdf", std::string("mine"));
    const Bytes a = test::MakeDocument(300, 3), b = test::MakeDocument(400, 4),
                c = test::MakeDocument(500, 5), d = test::MakeDocument(600, 6);
    test::WriteFile(
        dir / "mail.eml",
        Mail({Attachment("filename=report.pdf", a), Attachment("filename=report.pdf", b),
              Attachment("filename=Case.pdf", c), Attachment("filename=case.pdf", d)}));
    test::WriteFile(dir / "again.eml", Mail({Attachment("filename=report.pdf", a)}));
    const std::string out = Utf8(dir / "out");
    const auto r = RunCli({"-a", "-n", "-d", out, Utf8(dir / "mail.eml"), Utf8(dir / "again.eml")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir / "out" / "report.pdf"), test::ToBytes("mine"));
    EXPECT_EQ(test::ReadFile(dir / "out" / "report (2).pdf"), a);
    EXPECT_EQ(test::ReadFile(dir / "out" / "report (3).pdf"), b);
    EXPECT_EQ(test::ReadFile(dir / "out" / "report (4).pdf"), a);
    EXPECT_EQ(test::ReadFile(dir / "out" / "Case.pdf"), c);
    // Names that differ only in case are one name where the file system says so.
    const std::string second = IgnoresCase(dir.Path()) ? "case (2).pdf" : "case.pdf";
    EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(second)), d);
    EXPECT_EQ(test::FileNames(dir / "out").size(), 6u);
    // Each path printed as its file is complete, in the order of the sources.
    const auto p = [&](const std::string& name) {
        return Utf8(dir / "out" / test::FromUtf8(name)) + "\n";
    };
    EXPECT_EQ(r.out, p("report (2).pdf") + p("report (3).pdf") + p("Case.pdf") + p(second) +
                         p("report (4).pdf"));
}

// -d takes the outputs of every FILE, every document of each with --all, under the names they
// would have beside their sources; the sources' directories stay as they were.
TEST(OutputDirectory, TakesTheDocumentsOfEveryFile) {
    TempDir dir;
    fs::create_directory(dir / "in");
    fs::create_directory(dir / "out");
    const Bytes a = test::MakeDocument(300, 7), b = test::MakeDocument(700, 8),
                c = test::MakeDocument(900, 9);
    test::WriteFile(dir / "in" / "one.eml", Mail({Part("", a), Part("", b)}));
    test::WriteFile(dir / "in" / "two.json", "{\"data\":\"" + test::EncodeBase64(c) + "\"}");
    const auto r = RunCli({"--all", "-d", Utf8(dir / "out"), Utf8(dir / "in" / "one.eml"),
                           Utf8(dir / "in" / "two.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::FileNames(dir / "in"), (std::vector<std::string>{"one.eml", "two.json"}));
    const auto names = test::FileNames(dir / "out");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(IsStamped(names[0], "one")) << names[0];
    EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + "2.pdf");
    EXPECT_TRUE(IsStamped(names[2], "two")) << names[2];
    EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(names[0])), a);
    EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(names[1])), b);
    EXPECT_EQ(test::ReadFile(dir / "out" / test::FromUtf8(names[2])), c);
}

// FILEs of one name in other directories, each an array of a named document and one without a
// name, all into one directory: every document gets a name of its own, the serial names of the
// unnamed ones too, however many FILEs run within one millisecond.
TEST(OutputDirectory, SerialNamesOfFilesOfOneNameNeverCollide) {
    TempDir dir;
    fs::create_directory(dir / "out");
    constexpr int kFiles = 20;
    std::vector<std::string> args = {"-a", "-n", "-d", Utf8(dir / "out")};
    std::vector<Bytes> documents;
    for (int i = 0; i < kFiles; ++i) {
        const Bytes named = test::MakeDocument(200, 100 + 2 * i),
                    unnamed = test::MakeDocument(300, 101 + 2 * i);
        const fs::path in = dir / ("in" + std::to_string(i));
        fs::create_directory(in);
        test::WriteFile(in / "x.json", "[{\"fileName\":\"n" + std::to_string(i) +
                                           ".pdf\",\"data\":\"" + test::EncodeBase64(named) +
                                           "\"},{\"data\":\"" + test::EncodeBase64(unnamed) + "\"}]");
        args.push_back(Utf8(in / "x.json"));
        documents.push_back(named);
        documents.push_back(unnamed);
    }
    const auto r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto names = test::FileNames(dir / "out");
    ASSERT_EQ(names.size(), documents.size());
    // Each document in one file: every file holds one of them, none twice.
    for (const auto& name : names) {
        EXPECT_TRUE(name.front() == 'n' || IsStamped(name, "x")) << name;
        const auto found = std::find(documents.begin(), documents.end(),
                                     test::ReadFile(dir / "out" / test::FromUtf8(name)));
        ASSERT_NE(found, documents.end()) << name;
        documents.erase(found);
    }
}

#ifndef _WIN32
// Numbered names go on as far as they are taken: no count of numbers after which a FILE fails.
// (POSIX only: Wine takes a minute for the ten thousand files; the rule is the same code there.)
TEST(KeepNames, NumbersGoOnPastAnyCount) {
    TempDir dir;
    fs::create_directory(dir / "out");
    constexpr unsigned kTaken = 10001;
    test::WriteFile(dir / "out" / "scan.pdf", std::string("mine"));
    for (unsigned n = 2; n <= kTaken; ++n)
        test::WriteFile(dir / "out" / ("scan (" + std::to_string(n) + ").pdf"), std::string("mine"));
    const Bytes doc = test::MakeDocument(300, 17);
    test::WriteFile(dir / "a.json",
                    "{\"fileName\":\"scan.pdf\",\"data\":\"" + test::EncodeBase64(doc) + "\"}");
    const auto r = RunCli({"-n", "-d", Utf8(dir / "out"), Utf8(dir / "a.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path next = dir / "out" / ("scan (" + std::to_string(kTaken + 1) + ").pdf");
    EXPECT_EQ(r.out, Utf8(next) + "\n");
    EXPECT_EQ(test::ReadFile(next), doc);
    EXPECT_EQ(test::ReadFile(dir / "out" / "scan.pdf"), test::ToBytes("mine"));
}
#endif

// A source whose name is as long as a name can be: its outputs' names are cut at a character
// boundary to fit, beside it, in a directory, and with --all.
TEST(OutputDirectory, LongSourceNamesAreCutToFit) {
    std::vector<std::string> stems = {std::string(240, 'a')};
#ifndef _WIN32
    // Two-byte characters after one byte: no cut may split one. (Windows counts them as one
    // unit each, and they fit; Wine, whose files are the host's, counts bytes after all.)
    stems.push_back("b");
    for (int i = 0; i < 120; ++i) stems.back() += "\xC3\xA9";
#endif
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool inDirectory;
    } modes[] = {{"beside the source", {}, false},
                 {"-d", {"-d"}, true},
                 {"--all -d", {"--all", "-d"}, true},
                 {"--all", {"--all"}, false}};
    const Bytes a = test::MakeDocument(300, 21), b = test::MakeDocument(400, 22);
    for (const std::string& stem : stems) {
        for (const auto& m : modes) {
            SCOPED_TRACE(m.what);
            TempDir dir;
            fs::create_directory(dir / "out");
            const fs::path source = dir / (stem + ".eml");
            test::WriteFile(source, Mail({Part("", a), Part("", b)}));
            std::vector<std::string> args = m.options;
            if (m.inDirectory) args.push_back(Utf8(dir / "out"));
            args.push_back(Utf8(source));
            const auto r = RunCli(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const fs::path where = m.inDirectory ? dir / "out" : dir.Path();
            std::vector<std::string> names;
            for (const auto& name : test::FileNames(where))
                if (name != stem + ".eml" && name != "out") names.push_back(name);
            ASSERT_EQ(names.size(), m.options.empty() || m.options[0] != "--all" ? 1u : 2u);
            for (const auto& name : names) {
                // As long as a name may be, or one byte short where a character would not fit.
                EXPECT_TRUE(name.size() == 255 || name.size() == 254) << name.size();
                // The name begins with the stem cut before a character, the stamp after it.
                const std::size_t cut = name.find('_');
                ASSERT_LT(cut, stem.size());
                EXPECT_EQ(stem.compare(0, cut, name, 0, cut), 0);
                EXPECT_NE(static_cast<unsigned char>(stem[cut]) & 0xC0, 0x80) << name;
                EXPECT_TRUE(IsStamped(name, stem.substr(0, cut))) << name;
            }
            // The first document under the name without a serial number.
            const auto first = std::find_if(names.begin(), names.end(), [](const std::string& n) {
                return n.size() > 5 && n.compare(n.size() - 5, 5, "_.pdf") == 0;
            });
            ASSERT_NE(first, names.end());
            EXPECT_EQ(test::ReadFile(where / test::FromUtf8(*first)), a);
        }
    }
}

// --list shows the name that --keep-names would give, or "-".
TEST(KeepNames, ListShowsTheNameFound) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 10), b = test::MakeDocument(400, 11);
    const std::string mail = Mail({Attachment("filename=\"../Q4 report.pdf\"", a), Part("", b)});
    test::WriteFile(dir / "mail.eml", mail);
    const auto r = RunCli({"--list", Utf8(dir / "mail.eml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string encA = test::EncodeBase64(a).substr(0, 76),
                      encB = test::EncodeBase64(b).substr(0, 76);
    EXPECT_EQ(r.out, "1 " + std::to_string(a.size()) + " " + std::to_string(mail.find(encA)) +
                         " Q4 report.pdf\n2 " + std::to_string(b.size()) + " " +
                         std::to_string(mail.find(encB)) + " -\n");
}

}  // namespace
}  // namespace b64pdf
