// Text between the program and the wide (UTF-16) API of Windows.
//
// Inside the program every text is UTF-8, whatever the user's code page:
// names and messages read from the system are converted once where they are
// read, and converted back only where a wide call takes them. Nothing is
// lost on the way in: an unpaired surrogate, which UTF-8 cannot carry, is the
// one thing that becomes U+FFFD. Bytes that are not UTF-8 on the way out
// become U+FFFD as well, so a wide call never sees half a character.
#pragma once

#include <string>
#include <string_view>

namespace korvan::text {

std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

} // namespace korvan::text
