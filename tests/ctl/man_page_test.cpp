// The korvanctl manual page against the tool's own --help: every command,
// option and line the help names is described in the page's source, so the
// two cannot drift apart unnoticed.
#include "ctl/help_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvan::ctl {
namespace {

std::string fileText(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first words of the rows under `heading` in the help: lines indented by
// two spaces, up to the first line that is not indented; deeper indented lines
// continue a row's text. A row "-h, --help ..." gives both.
std::vector<std::string> helpEntries(const std::string& help, const std::string& heading)
{
    std::istringstream lines(help.substr(help.find("\n" + heading) + 1));
    std::string line;
    std::getline(lines, line); // the heading
    std::vector<std::string> entries;
    while (std::getline(lines, line) && line.starts_with("  ")) {
        if (line.starts_with("   "))
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const bool more = word.ends_with(',');
            if (more)
                word.pop_back();
            if (!word.empty() && word != "...")
                entries.push_back(word);
            if (!more)
                break;
        }
    }
    return entries;
}

TEST(KorvanctlManPage, DescribesEveryCommandOptionAndLineOfTheHelp)
{
    const std::string page = fileText(KORVANCTL_MAN_SOURCE);
    ASSERT_FALSE(page.empty()) << "cannot read " << KORVANCTL_MAN_SOURCE;
    const std::string help = helpText();

    struct Section {
        std::string heading;
        bool bold; // commands and options are set in bold in the page
    };
    for (const Section& section :
         { Section { "Commands:", true }, Section { "Options:", true }, Section { "Lines", false } }) {
        const auto entries = helpEntries(help, section.heading);
        EXPECT_FALSE(entries.empty()) << "no entries under " << section.heading << " in --help";
        for (const std::string& entry : entries) {
            const std::string written = section.bold ? "*" + entry + "*" : entry;
            EXPECT_NE(page.find(written), std::string::npos)
                << section.heading << " " << entry << " is not in the man page as " << written;
        }
    }
}

} // namespace
} // namespace korvan::ctl
