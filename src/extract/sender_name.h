// The name a document's sender gave it, read from the text just before its Base64 text: a mail
// part's headers, a JSON member, an XML attribute. SafeFileName makes it safe to write.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf {

// The file name that `before` gives the document whose Base64 text begins right after it, as the
// sender wrote it, decoded to UTF-8 (not yet safe); empty when `before` names no file.
// `before` is the source's text that ends where the document's Base64 text begins: at most a few
// KiB (it may begin in the middle of anything).
std::string SenderName(std::string_view before);

}  // namespace b64pdf
