// The text of --help and --version.
//
// The list of lines is written from the panel model's own table, so the help
// can never name a line the tool would not take.
#pragma once

#include <string>

namespace korvan::ctl {

std::string helpText();
std::string versionText();

} // namespace korvan::ctl
