/*
 * Builds the help and version texts as plain strings and leaves the printing to the caller. The
 * help is fixed prose with a few parts filled in: the port example and help words of the system,
 * and the line table and alias sentences, which come from the same core tables the parser uses. A
 * line or alias added there therefore shows up here by itself. The rest, such as defaults, ranges
 * and exit codes, is written out by hand and has to be kept in step with the code.
 */
#include "ctl/help_text.h"

#include "core/adapter_lines.h"
#include "core/line_names.h"
#include "ctl/command_line.h"
#include "ctl/help_port_name.h"
#include "ctl/help_switch.h"
#include "korvan_version.h"
#include "ctl/report_format.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace korvan::ctl {

namespace {

// "kline is also k-line or k-line-tx.", or nothing for a line without aliases.
std::string otherNames(std::string_view name)
{
    // Collected first, because the joining below has to know which alias is the last.
    std::vector<std::string_view> aliases;
    for (const core::LineAlias& alias : core::lineAliases()) {
        if (alias.name == name)
            aliases.push_back(alias.alias);
    }
    std::string text;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        // The first alias opens the sentence, the last follows "or", and those between follow a
        // comma: two aliases give "kline is also k-line or k-line-tx", three would give "x is also
        // a, b or c".
        text += i == 0 ? std::string(name) + " is also " : (i + 1 == aliases.size() ? " or " : ", ");
        text += aliases[i];
    }
    // The full stop and line break are added only to a sentence that exists, so a line without
    // aliases leaves no blank line.
    return text.empty() ? text : text + ".\n";
}

} // namespace

std::string helpText()
{
    // Descriptions start in column 20, counted from 0: two spaces of indent and 18 for the word,
    // which is why the help words are padded to 18. The 0.3 seconds under --wait is literal text
    // and does not follow the link's constant.
    std::string text = "Usage: korvanctl [OPTIONS] COMMAND [ARGUMENTS]\n"
                       "Switches the lines of a KORVAN adapter from the command line.\n"
                       "\n"
                       "Commands:\n"
                       "  list              list the adapters discovery would probe: variant, port,\n"
                       "                    USB serial number and USB place;\n"
                       "                    talks to no port unless --probe is given\n"
                       "  status            identify the adapter and print its firmware and line state\n"
                       "  on LINE...        connect the lines named, in one write\n"
                       "  off LINE...       open the lines named, in one write\n"
                       "  set MASK          set all six lines from a mask, 0x00 to 0x3F (hex after 0x,\n"
                       "                    or decimal)\n"
                       "  help              show this text\n"
                       "\n"
                       "Options:\n"
                       "  --port DEVICE     probe this port instead of discovering the adapter,\n"
                       "                    e.g. --port "
        + std::string(examplePortName())
        + "\n"
          "  --adapter SELECTOR\n"
          "                    take the one discovered adapter SELECTOR names:\n"
          "                    serial:NUMBER (USB serial number), usb:PLACE (USB place\n"
          "                    as list prints it) or the port; if none or several\n"
          "                    match, nothing is probed\n"
          "  --wait SECONDS    wait up to SECONDS (e.g. 2 or 0.5) for a port another\n"
          "                    program holds, instead of 0.3\n"
          "  --probe           with list: identify each candidate (firmware, generation,\n"
          "                    lines offered, or the probe's error)\n"
          "  --json            print one JSON value on stdout instead of text\n"
          "  "
        + padded(helpSwitches(), 18)
        + "show this text\n"
          "  --version         show the version\n"
          "\n"
          "Lines (by name or bit number):\n";
    // Rows follow the order of the core table, and each shows its line both as a bit number, which
    // on and off accept, and as a mask byte, which can be combined for set.
    for (const core::AdapterLine& line : core::AdapterLines) {
        std::string name(line.name);
        // Pads short names so that the columns line up; a name longer than 9 letters would be cut,
        // so a longer one needs a wider column.
        name.resize(9, ' ');
        // Counting the zeros below the bit turns a mask into its number: 0x04 gives 2. This holds
        // because an entry stands for a single bit.
        text += "  " + name + "bit " + std::to_string(std::countr_zero(line.bit)) + "  " + maskByte(line.bit) + "  "
            + std::string(line.label) + "\n";
    }
    text += "Names are taken in any letter case (PIN1, DDL-TX).\n";
    // Runs over all lines, as otherNames returns nothing for those without an alias.
    for (const core::AdapterLine& line : core::AdapterLines)
        text += otherNames(line.name);
    // The sample output and the exit codes are typed in, not generated, so a change to formatState
    // or to ExitCode has to be repeated here.
    text += "Firmware below 0x1000 switches pin15 only; other lines are refused and nothing\n"
            "is written. Bits 6 and 7 carry no line: every command, set included, writes\n"
            "them back as the adapter reported them, and set refuses a mask naming them.\n"
            "\n"
            "Output: status, on, off and set print the state the adapter reported last:\n"
            "  port "
        + std::string(examplePortName())
        + "\n"
          "  firmware 0x2000 (KORVAN v2.0 SWITCHDESK)\n"
          "  mask 0x05\n"
          "  pin15    connected   pin 15 to pins 4 and 5\n"
          "  kline    open        K-LINE TX to pin 15\n"
          "  ...\n"
          "list prints one row per candidate: variant, port, and with --probe the\n"
          "firmware and lines offered, or \"error: ...\".\n"
          "Errors and hints go to stderr.\n"
          "\n"
          "Exit status:\n"
          "  0  success\n"
          "  2  wrong command line (nothing was sent)\n"
          "  3  no adapter found\n"
          "  4  the port could not be opened, or stayed in use by another program\n"
          "  5  the adapter did not answer, its reply was not valid, or it went away\n"
          "  6  a line this firmware does not switch (nothing was written)\n"
          "  7  the output could not be written (after on, off or set the lines are\n"
          "     switched all the same)\n";
    return text;
}

// The pieces are joined at compile time, which requires KORVAN_VERSION to be a string literal.
std::string versionText() { return "korvanctl " KORVAN_VERSION "\n"; }

} // namespace korvan::ctl
