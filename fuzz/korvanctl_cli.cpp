// korvanctl's command line with its text and JSON output, over a fuzzed
// registry (see fuzzed_registry.h): section 0 holds the words, section 1 the
// device-name list, section 2 the "PortName" values. Every port the tool may
// open lies under a folder that does not exist, so no device is touched.
// Promises: the exit status is one the tool documents; nothing reaches stdout
// unless the command succeeded; no control character but the line ends
// reaches stderr, whatever word or port name it quotes; a list is one line per candidate, each name
// read back byte for byte from its quoted form; JSON is strict JSON whose
// ports read back byte for byte when they are UTF-8, else with U+FFFD in the
// place of what is not, all else kept.
#include "discovery/discovery.h"
#include "fuzz_input.h"
#include "fuzzed_registry.h"
#include "ctl/korvanctl.h"
#include "ctl/report_format.h"
#include "ctl/utf8_sequence.h"
#include "shell_quoted.h"
#include "strict_json.h"

#include <algorithm>
#include <sstream>

using korvan::fuzz::require;
namespace ctl = korvan::ctl;
namespace discovery = korvan::discovery;

namespace {

constexpr std::string_view Replacement = "\xef\xbf\xbd";

// What the JSON text keeps of a name: its UTF-8 characters in order, any
// U+FFFD left out on both sides, as it may stand for what was not UTF-8.
std::string utf8Kept(std::string_view text)
{
    std::string kept;
    while (!text.empty()) {
        const std::size_t length
            = static_cast<unsigned char>(text[0]) < 0x80 ? 1 : korvan::ctl::utf8SequenceLength(text);
        if (length != 0 && text.substr(0, length) != Replacement)
            kept += text.substr(0, length);
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return kept;
}

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length
            = static_cast<unsigned char>(text[0]) < 0x80 ? 1 : korvan::ctl::utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

// What a shell would pass: a word ends at its first NUL; every port named is
// moved under the folder that does not exist.
std::vector<std::string> wordsOf(const std::vector<std::string_view>& items)
{
    std::vector<std::string> words;
    bool portFollows = false;
    for (std::string_view item : items) {
        std::string word(item.substr(0, item.find('\0')));
        if (portFollows)
            word = std::string(korvan::fuzz::NowhereFolder) + word;
        else if (word.starts_with("--port="))
            word.insert(7, korvan::fuzz::NowhereFolder);
        portFollows = !portFollows && word == "--port";
        words.push_back(std::move(word));
    }
    return words;
}

void checkListText(std::string_view out, const std::vector<discovery::Candidate>& candidates, bool probed)
{
    require(std::none_of(out.begin(), out.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
            "no control character reaches the terminal");
    const auto lines = korvan::fuzz::splitAt(out, "\n");
    require(lines.size() == candidates.size() + 1 && lines.back().empty(), "one line per candidate");
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::string_view line = lines[i];
        const std::string_view variant = candidates[i].variant == discovery::Variant::Bridge ? "bridge " : "hub    ";
        require(line.starts_with(variant), "a line starts with its variant");
        line.remove_prefix(variant.size());
        const std::string& port = candidates[i].port;
        const std::string printed = port.empty() ? "(no port)" : ctl::printableName(port);
        require(port.empty() || korvan::fuzz::readShellQuoted(printed) == port, "a port name reads back byte for byte");
        require(line.starts_with(printed), "the line names its port");
        line.remove_prefix(printed.size());
        const auto shown = [](const std::string& value) { return value.empty() ? "-" : ctl::printableName(value); };
        const std::string identity
            = "  serial " + shown(candidates[i].serial) + "  usb " + shown(candidates[i].location);
        require(line.starts_with(identity), "the line gives the serial number and the USB place");
        line.remove_prefix(identity.size());
        if (!probed) {
            require(line.empty(), "an unprobed candidate is its variant, port and identity");
            continue;
        }
        require(line.starts_with("  error: "), "a probed candidate says how the probe went");
        const auto reason = korvan::fuzz::readShellQuoted(line.substr(9));
        require(reason && (port.empty() || reason->starts_with(port + ": ")), "the probe's error reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvan::fuzz::Sections input(data, size);
    const std::vector<std::string> words = wordsOf(input.items(0));
    const std::vector<std::string_view> wordViews(words.begin(), words.end());
    const auto makeRegistry
        = [&] { return std::make_unique<korvan::fuzz::FuzzedRegistry>(input.section(1), input.items(2)); };

    std::ostringstream out, err;
    const int exit = ctl::runKorvanctl(wordViews, { out, err }, makeRegistry);
    const std::string text = out.str();
    require(exit == 0 || (exit >= 2 && exit <= 7), "a documented exit status");
    require(exit == 0 || text.empty(), "nothing on stdout after a failure");
    const std::string said = err.str();
    require(
        std::none_of(said.begin(), said.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
        "no control character reaches the terminal through stderr");

    const auto parsed = ctl::parseCommandLine(wordViews);
    const auto* invocation = std::get_if<ctl::Invocation>(&parsed);
    if (exit != 0 || !invocation || invocation->command != ctl::Command::List)
        return 0;
    const auto candidates = discovery::findCandidates(*makeRegistry());
    if (!invocation->json) {
        checkListText(text, candidates, invocation->probe);
        return 0;
    }
    const auto ports = korvan::fuzz::StrictJson::stringsUnder(text, "port");
    require(ports.has_value(), "the list is strict JSON");
    require(ports->size() == candidates.size(), "one JSON object per candidate");
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& port = candidates[i].port;
        require(!isUtf8(port) || (*ports)[i] == port, "a UTF-8 JSON port reads back byte for byte");
        require(utf8Kept((*ports)[i]) == utf8Kept(port), "a JSON port keeps every UTF-8 character of the port");
        require(isUtf8(port) || (*ports)[i].find(Replacement) != std::string::npos,
                "what is not UTF-8 in a JSON port shows as U+FFFD");
    }
    return 0;
}
