/*
 * Turns the words of a command line into either an Invocation or a UsageError, in two passes. The
 * first walks the words once, settles options as it meets them and sets the remaining words aside
 * as operands. The second, takeOperands, starts when the words are used up, because an option may
 * stand after the command it has to fit. The tables of command and option words serve both the
 * lookup and the messages, so an entry added there is accepted, listed and suggested at once.
 * Failures are returned, not thrown, and the first one found ends the parse.
 */
#include "ctl/command_line.h"

#include "core/adapter_lines.h"
#include "core/ascii_case.h"
#include "core/line_names.h"
#include "core/number_word.h"
#include "ctl/help_switch.h"
#include "ctl/report_format.h"

#include <algorithm>
#include <vector>

namespace korvan::ctl {

namespace {

// 'word', or $'...' for a word holding anything a terminal would act on.
std::string quoted(std::string_view word)
{
    const std::string shown = printableName(word);
    // A word that printableName had to change already carries its own quoting, so it gets no
    // second pair.
    return shown == word ? "'" + shown + "'" : shown;
}

// Edits from one word to the other, a swap of two neighbours counting as one
// edit (optimal string alignment); letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Cell (i, j) holds the edits between the first i letters of a and the first j of b; the extra
    // row and column stand for the empty start.
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * columns);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
    // Against an empty word the distance is the number of letters to remove or to add.
    for (std::size_t i = 0; i <= a.size(); ++i)
        at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = core::sameLetters(a[i - 1], b[j - 1]);
            // The three ways into a cell are dropping a letter of a, adding one of b, or replacing
            // one, which is free when the letters match.
            at(i, j) = std::min({ at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1) });
            // For "lsit" and "list", cell (3, 3) sees s and i crossed and takes cell (1, 1) plus
            // one, so the result is 1 where plain replacing would give 2. The tests on i and j
            // come first because the letters two back do not exist earlier.
            const bool swapped
                = i > 1 && j > 1 && core::sameLetters(a[i - 1], b[j - 2]) && core::sameLetters(a[i - 2], b[j - 1]);
            if (swapped)
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

std::size_t commonPrefixLength(std::string_view a, std::string_view b)
{
    // Given both ends, std::mismatch stops at the shorter word: "lin" and "list" share 2 letters,
    // "li" and "list" also 2.
    const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), core::sameLetters);
    return static_cast<std::size_t>(endA - a.begin());
}

// A word the tool knows, and the word to suggest when it is the nearest.
struct Spelling {
    // The two differ for a line alias: what was typed is compared with the alias, but the line's
    // own name is offered.
    std::string_view known;
    std::string_view suggested;
};

// The known word within a typo or two of `word`, fewer for short words; on a
// tie the one sharing the longer start, then the first. Nothing when none is
// near enough to be what was meant.
std::optional<std::string_view> nearestWord(std::string_view word, std::span<const Spelling> spellings)
{
    const std::size_t allowed = std::clamp<std::size_t>(word.size() / 2, 1, 2);
    const Spelling* best = nullptr;
    std::size_t bestDistance = allowed + 1;
    std::size_t bestPrefix = 0;
    for (const Spelling& spelling : spellings) {
        const std::size_t distance = editDistance(word, spelling.known);
        const std::size_t prefix = commonPrefixLength(word, spelling.known);
        if (distance < bestDistance || (distance == bestDistance && prefix > bestPrefix)) {
            best = &spelling;
            bestDistance = distance;
            bestPrefix = prefix;
        }
    }
    // Still null when no entry passed the test above, which includes an empty table.
    if (!best)
        return std::nullopt;
    return best->suggested;
}

// "unknown line 'x'; did you mean 'y'?" and the words that would have been taken.
UsageError unknownWord(std::string_view what, std::string_view word, std::span<const Spelling> spellings,
                       std::string_view validList)
{
    std::string message = "unknown " + std::string(what) + " " + quoted(word);
    // The suggestion comes from the tool's own tables, so it is put in plain quotes, while the
    // typed word goes through quoted().
    if (const auto nearest = nearestWord(word, spellings))
        message += "; did you mean '" + std::string(*nearest) + "'?";
    return UsageError { message + "\n" + std::string(validList) };
}

// The member pointer picks the field to list, since the tables keep their words under different
// names.
template <typename Entry>
std::string joinedWords(std::span<const Entry> entries, std::string_view Entry::*word)
{
    std::string list;
    for (const Entry& entry : entries)
        list += (list.empty() ? "" : ", ") + std::string(entry.*word);
    return list;
}

} // namespace

// The bound is a full byte and not the six lines, so that takeOperands can answer 0x40, a number
// with a bit it refuses, differently from a word that is no mask at all.
std::optional<std::uint8_t> parseMask(std::string_view word)
{
    const auto value = core::parseNumberWord(word, 0xFF);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// Works in whole numbers, without floating point: "2.5" is split at the first point into 2 and
// "5", giving 2000 + 500 milliseconds. A second point lands in the fraction and fails the digit
// test.
std::optional<std::chrono::milliseconds> parseSeconds(std::string_view word)
{
    constexpr unsigned Day = 86'400;
    const std::size_t point = word.find('.');
    const std::string_view whole = word.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view {} : word.substr(point + 1);
    const bool digitsOnly = std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto seconds = core::parseNumberWord(whole, Day);
    // parseNumberWord also reads hex, which makes no sense before a decimal point, so 0x is turned
    // away here. A point with nothing after it, as in "2.", is refused too.
    if (!seconds || whole.starts_with("0x") || whole.starts_with("0X") || !digitsOnly
        || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    unsigned milliseconds = 0;
    // The first digit weighs 100, the next 10, the next 1; then scale becomes 0 and further digits
    // are dropped. "0.1239" gives 100 + 20 + 3 = 123 milliseconds.
    for (unsigned scale = 100; scale > 0 && !fraction.empty(); scale /= 10, fraction.remove_prefix(1))
        milliseconds += static_cast<unsigned>(fraction[0] - '0') * scale;
    const std::chrono::milliseconds total { std::uint64_t { *seconds } * 1000 + milliseconds };
    // The whole part alone was held to a day, but the fraction can still pass it: "86400.5" is
    // refused here, "86400.0" is taken.
    if (total > std::chrono::seconds(Day))
        return std::nullopt;
    return total;
}

namespace {

struct CommandName {
    std::string_view word;
    Command command;
    SwitchKind kind;
};

// on, off and set are one command told apart by kind. For the other commands kind is a filler,
// copied into the Invocation but not looked at by takeOperands.
constexpr CommandName commandNames[] = {
    { "list", Command::List, SwitchKind::Set },  { "status", Command::Status, SwitchKind::Set },
    { "on", Command::Switch, SwitchKind::On },   { "off", Command::Switch, SwitchKind::Off },
    { "set", Command::Switch, SwitchKind::Set }, { "help", Command::Help, SwitchKind::Set },
};

enum class Option { Port, Adapter, Wait, Probe, Json, Help, Version };

struct OptionName {
    std::string_view word;
    Option option;
};

// Two entries may share an Option, as --help and -h do; the parser acts on the Option, not on the
// word.
constexpr OptionName optionNames[] = {
    { "--port", Option::Port },   { "--adapter", Option::Adapter }, { "--wait", Option::Wait },
    { "--probe", Option::Probe }, { "--json", Option::Json },       { "--help", Option::Help },
    { "-h", Option::Help },       { "--version", Option::Version },
};

// A word not among names (a table of entries with a .word), listed as heading.
template <typename Name, std::size_t N>
UsageError unknownAmong(const char* kind, std::string_view word, const Name (&names)[N], const char* heading)
{
    // Every word in these tables suggests itself.
    std::vector<Spelling> spellings;
    for (const Name& name : names)
        spellings.push_back({ name.word, name.word });
    // The joined list is a temporary that lives until unknownWord has copied it into the message.
    // The template argument is spelled out because an array does not let the compiler deduce the
    // span's entry type.
    return unknownWord(kind, word, spellings, std::string(heading) + joinedWords<Name>(names, &Name::word) + ".");
}

UsageError unknownCommand(std::string_view word) { return unknownAmong("command", word, commandNames, "Commands: "); }

UsageError unknownOption(std::string_view word) { return unknownAmong("option", word, optionNames, "Options: "); }

UsageError unknownLine(std::string_view word)
{
    std::vector<Spelling> spellings;
    for (const core::AdapterLine& line : core::AdapterLines)
        spellings.push_back({ line.name, line.name });
    // A near miss of an alias leads to the line it belongs to, so something close to k-line-tx is
    // answered with kline.
    for (const core::LineAlias& alias : core::lineAliases())
        spellings.push_back({ alias.alias, alias.name });
    return unknownWord("line", word, spellings,
                       "Lines: " + joinedWords<core::AdapterLine>(core::AdapterLines, &core::AdapterLine::name)
                           + ", in any letter case, or a line's bit number (see --help).");
}

// Checks the command word and its operands, once all options are known.
std::variant<Invocation, UsageError> takeOperands(Invocation invocation, std::span<const std::string_view> operands)
{
    if (operands.empty())
        return UsageError { "no command given\nCommands: " + joinedWords<CommandName>(commandNames, &CommandName::word)
                            + "." };
    // Commands must match in their exact letter case, while the search for a suggestion ignores
    // it: "LIST" is refused and answered with 'list' at distance 0.
    const auto name = std::find_if(std::begin(commandNames), std::end(commandNames),
                                   [&](const CommandName& c) { return c.word == operands[0]; });
    if (name == std::end(commandNames))
        return unknownCommand(operands[0]);
    const std::string word(name->word);
    invocation.command = name->command;
    invocation.change.kind = name->kind;
    const auto arguments = operands.subspan(1);

    if (invocation.probe && invocation.command != Command::List)
        return UsageError { "--probe belongs to 'list' only" };
    if (invocation.port && invocation.command == Command::List)
        return UsageError { "'list' walks the system's devices and takes no --port" };
    if (invocation.adapter && invocation.command == Command::List)
        return UsageError { "'list' lists every adapter and takes no --adapter" };
    // list has refused both options by now, so this concerns the remaining commands.
    if (invocation.adapter && invocation.port)
        return UsageError { "--adapter and --port both name the adapter; give one" };

    if (invocation.command != Command::Switch) {
        if (!arguments.empty())
            return UsageError { "'" + word + "' takes no arguments, got " + quoted(arguments[0]) };
        return invocation;
    }
    if (invocation.change.kind == SwitchKind::Set) {
        if (arguments.size() != 1)
            return UsageError { "'set' takes exactly one MASK" };
        const auto mask = parseMask(arguments[0]);
        if (!mask)
            return UsageError { "not a mask from 0x00 to 0x3F: " + quoted(arguments[0]) };
        // Bits 6 and 7 carry no line and are always written back as reported;
        // a mask naming them asks for something no write will do.
        if (*mask & ~core::LineBits)
            return UsageError { "'set' takes the six lines, 0x00 to 0x3F: " + quoted(arguments[0])
                                + " sets bit 6 or 7, which carry no line and are written back as reported" };
        invocation.change.value = *mask;
        return invocation;
    }
    if (arguments.empty())
        return UsageError { "'" + word + "' needs at least one LINE" };
    // One unknown name refuses the whole command, so no part of a list of lines is carried out.
    for (std::string_view argument : arguments) {
        const auto bit = core::lineBitByName(argument);
        if (!bit)
            return unknownLine(argument);
        // The bits are combined with OR, so the order of the names does not matter and a line
        // named twice counts once.
        invocation.change.value |= *bit;
    }
    return invocation;
}

} // namespace

// The order of the tests in the loop matters: system help word, operand, then option. An error
// that stands before --help is reported in its place, while one after it is not reached.
std::variant<Invocation, UsageError> parseCommandLine(std::span<const std::string_view> words)
{
    Invocation invocation;
    std::vector<std::string_view> operands;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        // Asked before the operand test, because a word such as /? has no leading dash and would
        // otherwise be taken for a command or a line.
        if (isSystemHelpSwitch(word)) {
            // A fresh Invocation leaves behind the options read so far, so help does not inherit a
            // port or --json.
            Invocation help;
            help.command = Command::Help;
            return help;
        }
        // A lone dash counts as an operand. A bare "--" does not end the options; it is looked up
        // like any other and refused as unknown.
        if (!word.starts_with('-') || word == "-") {
            operands.push_back(word);
            continue;
        }
        std::optional<std::string_view> attached;
        // Only the first equals sign splits, so a value may contain more of them. "--port=" leaves
        // an attached but empty value, which is not the same as none.
        if (const auto equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
            attached = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        const auto name = std::find_if(std::begin(optionNames), std::end(optionNames),
                                       [&](const OptionName& o) { return o.word == word; });
        if (name == std::end(optionNames))
            return unknownOption(word);
        const bool takesValue
            = name->option == Option::Port || name->option == Option::Adapter || name->option == Option::Wait;
        if (attached && !takesValue)
            return UsageError { "option " + quoted(word) + " takes no value" };
        switch (name->option) {
        case Option::Port: {
            if (invocation.port)
                return UsageError { "--port given twice; name one port" };
            // Without an attached value the next word is taken whatever it looks like: "--port
            // --json" names a device "--json". The ++i below also keeps the loop from reading that
            // word again.
            if (!attached && i + 1 == words.size())
                return UsageError { "--port needs a DEVICE" };
            const std::string_view device = attached ? *attached : words[++i];
            // Catches both "--port=" and an empty word given as the device.
            if (device.empty())
                return UsageError { "--port needs a DEVICE" };
            invocation.port = std::string(device);
            break;
        }
        case Option::Wait: {
            if (invocation.wait)
                return UsageError { "--wait given twice" };
            if (!attached && i + 1 == words.size())
                return UsageError { "--wait needs SECONDS" };
            const std::string_view seconds = attached ? *attached : words[++i];
            // The result is stored first and tested in place. "--wait 0" holds a value of zero and
            // so counts as given, also for the test against a second --wait.
            invocation.wait = parseSeconds(seconds);
            if (!invocation.wait)
                return UsageError { "--wait needs SECONDS from 0 to 86400 (e.g. 2 or 0.5), got " + quoted(seconds) };
            break;
        }
        case Option::Adapter: {
            if (invocation.adapter)
                return UsageError { "--adapter given twice; name one adapter" };
            if (!attached && i + 1 == words.size())
                return UsageError { "--adapter needs a SELECTOR" };
            const std::string_view text = attached ? *attached : words[++i];
            invocation.adapter = discovery::parseAdapterSelector(text);
            if (!invocation.adapter)
                return UsageError {
                    "not an adapter selector: " + quoted(text)
                    + "\nSelectors: serial:NUMBER, usb:PLACE (e.g. usb:1-2.3), port:DEVICE or DEVICE."
                };
            break;
        }
        case Option::Help:
        case Option::Version: {
            Invocation info;
            info.command = name->option == Option::Help ? Command::Help : Command::Version;
            return info;
        }
        case Option::Json:
            invocation.json = true;
            break;
        case Option::Probe:
            invocation.probe = true;
            break;
        }
    }
    return takeOperands(std::move(invocation), operands);
}

} // namespace korvan::ctl
