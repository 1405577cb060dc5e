// Which shifted grouping wins when the grouping as given holds no document.
#include <gtest/gtest.h>

#include "extract/copy.h"
#include "extract/extract.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ToBytes;

// Text full of "=" yields fewer than three bytes a group, and fewer under one grouping than
// under another: the winner is the grouping whose header begins earliest among the Base64
// characters, not the one whose header has the smallest decoded offset.
TEST(ShiftedGrouping, TheHeaderEarliestInTheTextWins) {
    // Characters 1 to 160 are "=Q==" repeated from the second character on: with the first
    // character dropped every group yields two bytes, with two dropped one byte.
    std::string text;
    for (int i = 0; i < 161; ++i) text += i % 4 < 2 ? '=' : 'Q';
    const Bytes first = ToBytes("%PDF-1 first %%EOF"), second = ToBytes("%PDF-2 second one %%EOF");
    // The first document is grouped with one character dropped, the second with two.
    text += test::EncodeBase64(first) + "Y" + test::EncodeBase64(second);
    for (const bool streamed : {false, true}) {
        test::TMemoryStream source;
        source.WriteBuffer(text.data(), text.size());
        source.SetPosition(0);
        EXPECT_EQ(test::CopyOut(source, streamed), first) << streamed;
    }
}

}  // namespace
}  // namespace b64pdf
