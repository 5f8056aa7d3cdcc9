#include "ctl/report_format.h"

#include "core/adapter_lines.h"
#include "ctl/utf8_sequence.h"

#include <algorithm>
#include <bit>

namespace korvan::ctl {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string hex(unsigned value, int digits)
{
    std::string text = "0x";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> shift) & 0xF];
    return text;
}

std::string padded(std::string_view text, std::size_t width)
{
    std::string cell(text);
    cell.resize(std::max(width, cell.size() + 1), ' ');
    return cell;
}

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
        text += padded(line.name, 9) + padded((state.mask & line.bit) ? "connected" : "open", 12);
        text += line.label;
        if (!allLines && line.bit != core::AlwaysOfferedBit)
            text += " (not switchable on this firmware)";
        text += '\n';
    }
    return text;
}

std::string stateJson(const AdapterState& state)
{
    std::string json = "{\"port\": " + jsonString(state.port);
    json += ", \"firmware\": \"" + firmwareWord(state.firmware) + "\"";
    json += ", \"generation\": " + jsonString(core::modelCaption(state.firmware));
    json += ", \"mask\": \"" + maskByte(state.mask) + "\"";
    json += ", \"lines\": {";
    const char* separator = "";
    for (const core::AdapterLine& line : core::AdapterLines) {
        json += separator + jsonString(line.name) + ": " + ((state.mask & line.bit) ? "true" : "false");
        separator = ", ";
    }
    return json + "}}\n";
}

std::string offeredLines(std::uint16_t firmware)
{
    std::string names;
    for (const core::AdapterLine& line : core::AdapterLines) {
        if (core::offersAllLines(firmware) || line.bit == core::AlwaysOfferedBit)
            names += (names.empty() ? "" : ",") + std::string(line.name);
    }
    return names;
}

// An identity the system did not give is "-" in text and null in JSON.
std::string knownOrNone(const std::string& value) { return value.empty() ? "-" : printableName(value); }
std::string jsonOrNull(const std::string& value) { return value.empty() ? "null" : jsonString(value); }

std::string candidateText(const ListedCandidate& listed)
{
    const std::string& port = listed.candidate.port;
    std::string text
        = padded(variantName(listed.candidate.variant), 7) + (port.empty() ? "(no port)" : printableName(port));
    text += "  serial " + knownOrNone(listed.candidate.serial) + "  usb " + knownOrNone(listed.candidate.location);
    if (listed.probe && listed.probe->firmware) {
        const std::uint16_t firmware = *listed.probe->firmware;
        text += "  firmware " + firmwareWord(firmware) + " (" + std::string(core::modelCaption(firmware)) + ")";
        text += "  lines " + offeredLines(firmware);
    } else if (listed.probe) {
        text += "  error: " + printableName(listed.probe->error);
    }
    return text + '\n';
}

std::string candidateJson(const ListedCandidate& listed)
{
    std::string json = "{\"variant\": " + jsonString(variantName(listed.candidate.variant));
    json += ", \"port\": " + jsonString(listed.candidate.port);
    json += ", \"serial\": " + jsonOrNull(listed.candidate.serial);
    json += ", \"location\": " + jsonOrNull(listed.candidate.location);
    if (listed.probe && listed.probe->firmware) {
        const std::uint16_t firmware = *listed.probe->firmware;
        json += ", \"firmware\": \"" + firmwareWord(firmware) + "\"";
        json += ", \"generation\": " + jsonString(core::modelCaption(firmware));
    } else if (listed.probe) {
        json += ", \"error\": " + jsonString(listed.probe->error);
    }
    return json + "}";
}

} // namespace

std::string firmwareWord(std::uint16_t firmware) { return hex(firmware, 4); }
std::string maskByte(std::uint8_t mask) { return hex(mask, 2); }

std::string formatState(const AdapterState& state, bool json) { return json ? stateJson(state) : stateText(state); }

std::string formatCandidates(std::span<const ListedCandidate> candidates, bool json)
{
    std::string text = json ? "[" : "";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (json)
            text += (i ? ", " : "") + candidateJson(candidates[i]);
        else
            text += candidateText(candidates[i]);
    }
    return json ? text + "]\n" : text;
}

std::string namesOfBits(std::uint8_t bits)
{
    std::string names;
    const auto add = [&names](std::string_view name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    for (const core::AdapterLine& line : core::AdapterLines) {
        if (bits & line.bit) {
            add(line.name);
            bits &= static_cast<std::uint8_t>(~line.bit);
        }
    }
    for (; bits; bits &= static_cast<std::uint8_t>(bits - 1))
        add("bit " + std::to_string(std::countr_zero(bits)));
    return names;
}

std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        if (byte == '"' || byte == '\\')
            json += { '\\', text[0] };
        else if (byte >= 0x20 && byte < 0x7F)
            json += text[0];
        else if (const std::size_t length = byte >= 0x80 ? utf8SequenceLength(text) : 0) {
            json += text.substr(0, length);
            taken = length;
        } else
            json += "\\u00" + std::string { hexDigits[byte >> 4], hexDigits[byte & 0xF] };
        text.remove_prefix(taken);
    }
    return json + "\"";
}

} // namespace korvan::ctl
