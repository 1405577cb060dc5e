#include <gtest/gtest.h>

#include "extract/outputs/output_name.h"
#include "platform/path.h"

namespace b64pdf {
namespace {

TSystemTime At(int h, int n, int s, int z) {
    TSystemTime t;
    t.Year = 2026;
    t.Month = 12;
    t.Day = 16;
    t.Hour = static_cast<std::uint16_t>(h);
    t.Minute = static_cast<std::uint16_t>(n);
    t.Second = static_cast<std::uint16_t>(s);
    t.Millisecond = static_cast<std::uint16_t>(z);
    return t;
}

struct Row {
    const char* source;
    const char* output;
};

const TSystemTime kMorning = At(9, 5, 3, 7);

TEST(MakeOutputFileName, WindowsPaths) {
    const Row rows[] = {
        {R"(C:\mail\scan.eml)", R"(C:\mail\scan_09_05_03_007_.pdf)"},
        {R"(C:\mail\report.2019.b64)", R"(C:\mail\report.2019_09_05_03_007_.pdf)"},
        {R"(C:\mail\scan)", R"(C:\mail\scan_09_05_03_007_.pdf)"},
        {R"(C:\mail\scan.)", R"(C:\mail\scan_09_05_03_007_.pdf)"},
        {R"(C:\mail\.eml)", R"(C:\mail\_09_05_03_007_.pdf)"},
        {R"(C:\mail\.hidden.eml)", R"(C:\mail\.hidden_09_05_03_007_.pdf)"},
        {R"(C:\my.files\scan)", R"(C:\my.files\scan_09_05_03_007_.pdf)"},
        {R"(C:\MAIL\SCAN.EML)", R"(C:\MAIL\SCAN_09_05_03_007_.pdf)"},
        {R"(C:)", R"(C:_09_05_03_007_.pdf)"},
        {R"(C:\)", R"(C:\_09_05_03_007_.pdf)"},
        {R"(C:scan.eml)", R"(C:scan_09_05_03_007_.pdf)"},
        {R"(scan.eml)", R"(scan_09_05_03_007_.pdf)"},
        {"", "_09_05_03_007_.pdf"},
        {R"(C:\mail\scan.eml\)", R"(C:\mail\scan.eml\_09_05_03_007_.pdf)"},
        {R"(C:/mail/scan.eml)", R"(C:/mail/scan_09_05_03_007_.pdf)"},
        {R"(C:/my.files/scan)", R"(C:/my_09_05_03_007_.pdf)"},
        // UTF-8: every byte of a multi-byte character is 0x80 or more, never a delimiter.
        {"C:\\mail\\a.b\xE2\x95\x9C", R"(C:\mail\a_09_05_03_007_.pdf)"},
        {"C:\\Post\\Rechnung f\xC3\xBCr M\xC3\xA4rz.b64",
         "C:\\Post\\Rechnung f\xC3\xBCr M\xC3\xA4rz_09_05_03_007_.pdf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MakeOutputFileName(r.source, kMorning, "\\:"), r.output) << r.source;
}

TEST(MakeOutputFileName, PosixPaths) {
    const Row rows[] = {
        {"/mail/scan.eml", "/mail/scan_09_05_03_007_.pdf"},
        {"/mail/report.2019.b64", "/mail/report.2019_09_05_03_007_.pdf"},
        {"/mail/scan", "/mail/scan_09_05_03_007_.pdf"},
        {"/mail/scan.", "/mail/scan_09_05_03_007_.pdf"},
        {"/mail/.eml", "/mail/_09_05_03_007_.pdf"},
        {"/mail/.hidden.eml", "/mail/.hidden_09_05_03_007_.pdf"},
        {"/mail/my.files/scan", "/mail/my.files/scan_09_05_03_007_.pdf"},
        {"/MAIL/SCAN.EML", "/MAIL/SCAN_09_05_03_007_.pdf"},
        {"/", "/_09_05_03_007_.pdf"},
        {"scan.eml", "scan_09_05_03_007_.pdf"},
        {"", "_09_05_03_007_.pdf"},
        {"/mail/scan.eml/", "/mail/scan.eml/_09_05_03_007_.pdf"},
        // "\" and ":" are ordinary characters of a POSIX name.
        {R"(/mail\my.files\scan)", R"(/mail\my_09_05_03_007_.pdf)"},
        {"/mail/C:scan.eml", "/mail/C:scan_09_05_03_007_.pdf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MakeOutputFileName(r.source, kMorning, "/"), r.output) << r.source;
}

TEST(MakeOutputFileName, StampShowsTheTimeOfDayWithLeadingZeros) {
    const struct {
        TSystemTime clock;
        const char* output;
    } rows[] = {
        {At(0, 0, 0, 0), "C:\\mail\\scan_00_00_00_000_.pdf"},
        {At(12, 0, 0, 0), "C:\\mail\\scan_12_00_00_000_.pdf"},
        {At(13, 7, 9, 45), "C:\\mail\\scan_13_07_09_045_.pdf"},
        {At(23, 59, 59, 999), "C:\\mail\\scan_23_59_59_999_.pdf"},
        {At(9, 5, 3, 10), "C:\\mail\\scan_09_05_03_010_.pdf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MakeOutputFileName("C:\\mail\\scan.eml", r.clock, "\\:"), r.output);
    // A source that already bears a stamp gets a second one.
    EXPECT_EQ(MakeOutputFileName("C:\\mail\\scan_09_05_03_007_.pdf", At(10, 0, 0, 0), "\\:"),
              "C:\\mail\\scan_09_05_03_007__10_00_00_000_.pdf");
}

// `s` `n` times after `before` (appended: GCC 12 warns on a string put before a temporary).
std::string Repeat(std::string_view s, std::size_t n, std::string_view before = "") {
    std::string out(before);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A name fits one directory entry (255 bytes on POSIX, 255 UTF-16 units on Windows): the base
// name is cut at a character boundary, the stamp, the serial number and ".pdf" stay whole; the
// directory part counts for nothing.
TEST(MakeOutputFileName, LongBaseNamesAreCutToFit) {
    const std::string e = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";
    const struct {
        std::string base;
        unsigned serial;
        std::string kept;
    } rows[] = {
        {Repeat("a", 300) + ".eml", 1, Repeat("a", 237)},
        {Repeat("a", 237), 1, Repeat("a", 237)},
        {Repeat("a", 300), 2, Repeat("a", 236)},
        {Repeat("a", 300), 12, Repeat("a", 235)},
        {"scan", 12, "scan"},
#ifdef _WIN32
        // One unit each: 237 of them fit.
        {Repeat(e, 300), 1, Repeat(e, 237)},
        // A surrogate pair each: 118 fit.
        {Repeat(smile, 200), 1, Repeat(smile, 118)},
#else
        // No character split: 118 whole ones, one byte short.
        {Repeat(e, 300), 1, Repeat(e, 118)},
        {Repeat(e, 300, "a"), 1, Repeat(e, 118, "a")},
        {Repeat(smile, 200), 1, Repeat(smile, 59)},
        // Bytes that are no UTF-8, as a POSIX name may hold: cut at most three bytes short.
        {Repeat("\xA9", 300), 1, Repeat("\xA9", 236)},
#endif
    };
    const std::string directory = Repeat("d", 300, "/") + "/";
    for (const auto& r : rows) {
        const std::string serial = r.serial > 1 ? std::to_string(r.serial) : "";
        EXPECT_EQ(MakeOutputFileName(directory + r.base, kMorning, "/", r.serial),
                  directory + r.kept + "_09_05_03_007_" + serial + ".pdf")
            << r.base.substr(0, 8) << " " << r.serial;
    }
}

TEST(MakeOutputFileName, UsesThisPlatformsDelimiters) {
#ifdef _WIN32
    EXPECT_EQ(kPathDelimiters, "\\:");
    EXPECT_EQ(MakeOutputFileName("C:\\my.files\\scan", kMorning),
              "C:\\my.files\\scan_09_05_03_007_.pdf");
#else
    EXPECT_EQ(kPathDelimiters, "/");
    EXPECT_EQ(MakeOutputFileName("/mail/my.files/scan", kMorning),
              "/mail/my.files/scan_09_05_03_007_.pdf");
#endif
}

}  // namespace
}  // namespace b64pdf
