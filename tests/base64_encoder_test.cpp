// The tests' Base64 encoder, which the suites, the fuzz targets, the benchmarks and the UI driver
// all make their sources with: the standard text, whatever pieces the bytes come in.
#include <gtest/gtest.h>

#include "support/base64_encoder.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

TEST(Base64Encoder, EncodesTheStandardExamples) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::EncodeBase64(test::ToBytes(c.bytes)), c.text);
}

// In pieces of any size and broken into lines as it goes, the text is the one-line text broken
// into the same lines, the last one ended too.
TEST(Base64Encoder, PiecesAndLinesGiveTheSameText) {
    const test::Bytes data = test::MakeDocument(4000, 3);
    const std::string whole = test::EncodeBase64(data);
    const struct {
        std::size_t width;
        const char* separator;
    } shapes[] = {{0, ""}, {76, "\r\n"}, {64, "\n"}, {16, " "}, {4, "\n"}};
    for (const auto& shape : shapes) {
        const std::string expected =
            shape.width == 0 ? whole : test::WrapLines(whole, shape.width, shape.separator);
        for (const std::size_t piece : {1, 2, 3, 5, 57, 1000, 5000}) {
            test::Base64Encoder encoder(shape.width, shape.separator);
            std::string text;
            for (std::size_t at = 0; at < data.size(); at += piece)
                encoder.Add(data.data() + at, std::min(piece, data.size() - at), text);
            encoder.Finish(text);
            EXPECT_EQ(text, expected) << "width " << shape.width << ", pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace b64pdf
