# Writes the README for Windows users as plain text: README.md without the
# pictures it shows (they are not shipped), with links reduced to their text
# (web links keep their address), and with CR LF line ends, which every
# Windows editor shows as lines.
# Usage: cmake -DREADME_MD=... -DREADME_TXT=... -P readme_txt.cmake
file(READ "${README_MD}" text)
string(REPLACE "\r\n" "\n" text "${text}")
# A picture on a line of its own goes with the blank line before it.
string(REGEX REPLACE "\n\n!\\[[^]\n]*\\]\\([^)\n]*\\)[ \t]*\n" "\n" text "${text}")
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)" "" text "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\((https?://[^)\n]*)\\)" "\\1 <\\2>" text "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\([^)\n]*\\)" "\\1" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${README_TXT}" "${text}")
