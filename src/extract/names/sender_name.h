// The name a document's sender gave it, read from the text just before its Base64 text: a mail
// part's headers, a JSON member, an XML attribute, a YAML key. SafeFileName makes it safe to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/names/found_name.h"

namespace b64pdf {

// The file name that `before` gives the document whose Base64 text begins right after it, as the
// sender wrote it, decoded to UTF-8 (not yet safe); empty when `before` names no file.
// `before` is the source's text that ends where the document's Base64 text begins: at most a few
// KiB (it may begin in the middle of anything).
std::string SenderName(std::string_view before);

// The same, where `mail` is the name that the mail headers before the document give it (its `at`
// counted in the text), and `before` the text that ends where the document's Base64 text begins
// and begins at offset `beforeAt` of the text (0: its start, a line's start): the name that
// stands nearest the data wins.
std::string SenderName(std::optional<names::Found> mail, std::string_view before,
                       std::uint64_t beforeAt);

}  // namespace b64pdf
