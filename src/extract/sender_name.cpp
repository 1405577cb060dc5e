/*
 * Runs the mail, JSON and XML searches over the text before a document and keeps the name found at
 * the greatest offset, the one nearest to the Base64 text.
 */
#include "extract/sender_name.h"

#include <optional>

#include "extract/json_name.h"
#include "extract/mail_name.h"
#include "extract/xml_name.h"

namespace b64pdf {

namespace {

using names::Found;
using names::JsonName;
using names::MimeName;
using names::XmlName;

}  // namespace

std::string SenderName(std::string_view before) {
    std::optional<Found> best;
    // The comparison is strict, so on equal offsets the finder listed first keeps its name.
    for (std::optional<Found> found : {MimeName(before), JsonName(before), XmlName(before)})
        if (found && (!best || found->at > best->at)) best = std::move(found);
    return best ? std::move(best->name) : std::string();
}

}  // namespace b64pdf
