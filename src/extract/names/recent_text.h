// The text read last, for what stands just before a document: its file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extract/names/mail_name.h"
#include "extract/pass/utf16_source.h"

namespace b64pdf {

// Holds the chunk being read and the last nameWindow bytes of the text before it, as the name
// text: the text itself, or for UTF-16 text its characters in UTF-8. The mail headers are read as
// the text goes by, each byte once. Invariant: held_ is the name text [heldEnd_ - held_.size(),
// heldEnd_), the chunk shown follows it, and the mail headers are read up to a place in them.
class RecentText {
  public:
    // `source` gives the characters that its text shows as one foreign byte, when it is UTF-16;
    // none for the text of a layer, which is read byte by byte.
    explicit RecentText(TextSource* source);

    // The chunk now read from the source's text, whose first byte stands at text offset `raw`;
    // valid until Keep.
    void Show(const std::uint8_t* chunk, std::size_t n, std::int64_t raw);
    // The chunk shown is done with: its last bytes are kept.
    void Keep();

    // The name (not yet safe) that the text before offset `end` gives the document whose Base64
    // text begins there. The text before `from` (where an earlier document began) is not looked
    // at again, but for the mail headers read already.
    std::string NameBefore(std::int64_t end, std::int64_t from);

  private:
    std::uint64_t NameOffset(std::int64_t at) const;
    std::uint64_t HeldStart() const { return heldEnd_ - held_.size(); }
    std::string NameText(std::uint64_t begin, std::uint64_t end) const;
    void ReadMailTo(std::uint64_t end);
    void Convert(const std::uint8_t* chunk, std::size_t n, std::int64_t raw);
    void AppendUnit(std::uint16_t unit, std::int64_t at);
    void EndHigh();

    TextSource* source_;
    const std::vector<WideUnit>& WideUnits() const;
    std::string held_;
    std::uint64_t heldEnd_ = 0;
    std::int64_t textEnd_ = 0;   // the text offset of the chunk shown
    std::size_t chunkText_ = 0;  // its size in the text
    const char* chunk_ = nullptr;
    std::size_t chunkSize_ = 0;  // its size in name text
    std::string converted_;      // its name text, when that differs from the text
    // Text offsets and the name offsets they stand at, from each place where the two part.
    std::vector<std::pair<std::int64_t, std::uint64_t>> anchors_;
    std::optional<std::pair<std::int64_t, std::uint16_t>> high_;  // a high surrogate, unpaired yet
    names::MailNames mail_;
};

}  // namespace b64pdf
