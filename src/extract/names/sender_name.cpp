/*
 * Picks one name among those that the mail, JSON, XML and YAML readers find before a document.
 * Each reader reports where its name stands, and the greatest offset wins.
 */
#include "extract/names/sender_name.h"

#include <optional>

#include "extract/names/json_name.h"
#include "extract/names/mail_name.h"
#include "extract/names/xml_name.h"
#include "extract/names/yaml_name.h"

namespace b64pdf {

namespace {

using names::Found;
using names::JsonName;
using names::MimeName;
using names::XmlName;
using names::YamlName;

}  // namespace

std::string SenderName(std::string_view before) {
    return SenderName(MimeName(before), before, 0);
}

std::string SenderName(std::optional<Found> mail, std::string_view before, std::uint64_t beforeAt) {
    std::optional<Found> best = std::move(mail);
    std::optional<Found> json = JsonName(before);
    // JSON is YAML too: data in a JSON object's string keeps JSON's rule.
    std::optional<Found> yaml = json ? std::nullopt : YamlName(before, beforeAt == 0);
    for (std::optional<Found> found : {std::move(json), XmlName(before), std::move(yaml)}) {
        if (!found) continue;
        // Offsets in `before` become offsets in the text, as the mail name's already is: 40 with
        // beforeAt 1000 is 1040.
        found->at += beforeAt;
        // On a tie the earlier candidate stays, mail first.
        if (!best || found->at > best->at) best = std::move(found);
    }
    return best ? std::move(best->name) : std::string();
}

}  // namespace b64pdf
