#include "command_line.h"

#include "adapter_lines.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace korvan::ctl {

std::optional<std::uint8_t> lineBitByName(std::string_view word)
{
    for (const core::AdapterLine& line : core::AdapterLines) {
        if (word == line.name)
            return line.bit;
    }
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '7') {
        const auto bit = static_cast<std::uint8_t>(1u << (word[0] - '0'));
        const bool isLine = std::any_of(core::AdapterLines.begin(), core::AdapterLines.end(),
                                        [bit](const core::AdapterLine& line) { return line.bit == bit; });
        if (isLine)
            return bit;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> parseMask(std::string_view word)
{
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    // from_chars takes no sign, prefix or space of its own, so these checks are the only ones needed.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (word.empty() || error != std::errc {} || end != word.data() + word.size() || value > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

namespace {

struct CommandName {
    std::string_view word;
    Command command;
    SwitchKind kind;
};

constexpr CommandName commandNames[] = {
    { "list", Command::List, SwitchKind::Set },
    { "status", Command::Status, SwitchKind::Set },
    { "on", Command::Switch, SwitchKind::On },
    { "off", Command::Switch, SwitchKind::Off },
    { "set", Command::Switch, SwitchKind::Set },
};

// Checks the command word and its operands, once all options are known.
std::variant<Invocation, UsageError> takeOperands(Invocation invocation, std::span<const std::string_view> operands)
{
    if (operands.empty())
        return UsageError { "no command given" };
    const auto name = std::find_if(std::begin(commandNames), std::end(commandNames),
                                   [&](const CommandName& c) { return c.word == operands[0]; });
    if (name == std::end(commandNames))
        return UsageError { "unknown command '" + std::string(operands[0]) + "'" };
    const std::string word(name->word);
    invocation.command = name->command;
    invocation.change.kind = name->kind;
    const auto arguments = operands.subspan(1);

    if (invocation.probe && invocation.command != Command::List)
        return UsageError { "--probe belongs to 'list' only" };
    if (invocation.port && invocation.command == Command::List)
        return UsageError { "'list' walks the system's devices and takes no --port" };

    if (invocation.command != Command::Switch) {
        if (!arguments.empty())
            return UsageError { "'" + word + "' takes no arguments, got '" + std::string(arguments[0]) + "'" };
        return invocation;
    }
    if (invocation.change.kind == SwitchKind::Set) {
        if (arguments.size() != 1)
            return UsageError { "'set' takes exactly one MASK" };
        const auto mask = parseMask(arguments[0]);
        if (!mask)
            return UsageError { "not a mask from 0x00 to 0xFF: '" + std::string(arguments[0]) + "'" };
        invocation.change.value = *mask;
        return invocation;
    }
    if (arguments.empty())
        return UsageError { "'" + word + "' needs at least one LINE" };
    for (std::string_view argument : arguments) {
        const auto bit = lineBitByName(argument);
        if (!bit)
            return UsageError { "unknown line '" + std::string(argument) + "'" };
        invocation.change.value |= *bit;
    }
    return invocation;
}

} // namespace

std::variant<Invocation, UsageError> parseCommandLine(std::span<const std::string_view> words)
{
    Invocation invocation;
    std::vector<std::string_view> operands;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (!word.starts_with('-') || word == "-") {
            operands.push_back(word);
            continue;
        }
        std::optional<std::string_view> attached;
        if (const auto equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
            attached = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        if (word == "--port") {
            if (!attached && i + 1 == words.size())
                return UsageError { "--port needs a DEVICE" };
            const std::string_view device = attached ? *attached : words[++i];
            if (device.empty())
                return UsageError { "--port needs a DEVICE" };
            invocation.port = std::string(device);
            continue;
        }
        if (attached)
            return UsageError { "option '" + std::string(word) + "' takes no value" };
        if (word == "--help" || word == "--version") {
            Invocation info;
            info.command = word == "--help" ? Command::Help : Command::Version;
            return info;
        }
        if (word == "--json")
            invocation.json = true;
        else if (word == "--probe")
            invocation.probe = true;
        else
            return UsageError { "unknown option '" + std::string(word) + "'" };
    }
    return takeOperands(std::move(invocation), operands);
}

} // namespace korvan::ctl
