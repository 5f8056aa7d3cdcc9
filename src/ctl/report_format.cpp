/*
 * Builds the reports on one adapter's state and on a list of candidates, each as text or as JSON.
 * formatState and formatCandidates choose the form. The text side puts rows together from padded
 * cells and passes ports, serials, locations and probe errors through printableName, while the
 * JSON side hands strings over unescaped and leaves their bytes to report::jsonText. No state is
 * kept between calls.
 */
#include "ctl/report_format.h"

#include "core/adapter_lines.h"
#include "core/number_word.h"
#include "report/adapter_json.h"

#include <algorithm>
#include <bit>

namespace korvan::ctl {
namespace {

using nlohmann::ordered_json;

std::string_view variantName(discovery::Variant variant)
{
    return variant == discovery::Variant::Bridge ? "bridge" : "hub";
}

std::string stateText(const AdapterState& state)
{
    const bool allLines = core::offersAllLines(state.firmware);
    std::string text = "port " + printableName(state.port) + "\n";
    text += "firmware " + firmwareWord(state.firmware) + " (" + std::string(core::modelCaption(state.firmware)) + ")\n";
    text += "mask " + maskByte(state.mask) + "\n";
    for (const core::AdapterLine& line : core::AdapterLines) {
        // A set bit means connected: with mask 0x05, the lines of bits 0x01 and 0x04 read
        // "connected" and the others "open".
        text += padded(line.name, 9) + padded((state.mask & line.bit) ? "connected" : "open", 12);
        text += line.label;
        // The row keeps its state even when the firmware cannot switch the line; only this note is
        // added.
        if (!allLines && line.bit != core::AlwaysOfferedBit)
            text += " (not switchable on this firmware)";
        text += '\n';
    }
    return text;
}

std::string offeredLines(std::uint16_t firmware)
{
    std::string names;
    for (const core::AdapterLine& line : core::AdapterLines) {
        // Firmware that does not offer all lines still gets the one line whose bit is
        // AlwaysOfferedBit, so both cases share this loop.
        if (core::offersAllLines(firmware) || line.bit == core::AlwaysOfferedBit)
            names += (names.empty() ? "" : ",") + std::string(line.name);
    }
    return names;
}

// An identity the system did not give is "-" in text and null in JSON.
std::string knownOrNone(const std::string& value) { return value.empty() ? "-" : printableName(value); }
ordered_json textOrNull(const std::string& value)
{
    return value.empty() ? ordered_json(nullptr) : ordered_json(value);
}

std::string candidateText(const ListedCandidate& listed)
{
    const std::string& port = listed.candidate.port;
    std::string text
        = padded(variantName(listed.candidate.variant), 7) + (port.empty() ? "(no port)" : printableName(port));
    text += "  serial " + knownOrNone(listed.candidate.serial) + "  usb " + knownOrNone(listed.candidate.location);
    // Without a probe the row ends after the usb place; a probe adds either the firmware and its
    // lines or the error, and a firmware word takes precedence.
    if (listed.probe && listed.probe->firmware) {
        const std::uint16_t firmware = *listed.probe->firmware;
        text += "  firmware " + firmwareWord(firmware) + " (" + std::string(core::modelCaption(firmware)) + ")";
        text += "  lines " + offeredLines(firmware);
    } else if (listed.probe) {
        text += "  error: " + printableName(listed.probe->error);
    }
    return text + '\n';
}

ordered_json candidateJson(const ListedCandidate& listed)
{
    // An empty port stays an empty string here, whereas an empty serial or location becomes null.
    // The keys print in the order they are added, because ordered_json keeps it.
    ordered_json json {
        { "variant", variantName(listed.candidate.variant) },
        { "port", listed.candidate.port },
        { "serial", textOrNull(listed.candidate.serial) },
        { "location", textOrNull(listed.candidate.location) },
    };
    if (listed.probe && listed.probe->firmware) {
        json["firmware"] = firmwareWord(*listed.probe->firmware);
        json["generation"] = core::modelCaption(*listed.probe->firmware);
    } else if (listed.probe) {
        json["error"] = listed.probe->error;
    }
    return json;
}

} // namespace

std::string padded(std::string_view text, std::size_t width)
{
    std::string cell(text);
    // The extra 1 keeps a space after text that fills its column: "hub" at width 7 gives 7
    // characters, but a 7-character text gives 8, so long text pushes the row wider and is never
    // cut.
    cell.resize(std::max(width, cell.size() + 1), ' ');
    return cell;
}

std::string firmwareWord(std::uint16_t firmware) { return core::hexWord(firmware, 4); }
std::string maskByte(std::uint8_t mask) { return core::hexWord(mask, 2); }

std::string formatState(const AdapterState& state, bool json)
{
    return json ? report::jsonText(ordered_json(state)) + '\n' : stateText(state);
}

std::string formatCandidates(std::span<const ListedCandidate> candidates, bool json)
{
    std::string text;
    if (json) {
        // Made an array up front, since a default-constructed value would come out as null when
        // there are no candidates.
        ordered_json list = ordered_json::array();
        for (const ListedCandidate& listed : candidates)
            list.push_back(candidateJson(listed));
        return report::jsonText(list) + '\n';
    }
    for (const ListedCandidate& listed : candidates)
        text += candidateText(listed);
    return text;
}

} // namespace korvan::ctl
