#include "extract/names/sender_name.h"

#include <optional>

#include "extract/names/json_name.h"
#include "extract/names/mail_name.h"
#include "extract/names/xml_name.h"

namespace b64pdf {

namespace {

using names::Found;
using names::JsonName;
using names::MimeName;
using names::XmlName;

}  // namespace

std::string SenderName(std::string_view before) {
    return SenderName(MimeName(before), before, 0);
}

std::string SenderName(std::optional<Found> mail, std::string_view before, std::uint64_t beforeAt) {
    std::optional<Found> best = std::move(mail);
    for (std::optional<Found> found : {JsonName(before), XmlName(before)}) {
        if (!found) continue;
        found->at += beforeAt;
        if (!best || found->at > best->at) best = std::move(found);
    }
    return best ? std::move(best->name) : std::string();
}

}  // namespace b64pdf
