# Writes a text file with CR LF line ends, which every Windows editor (and
# the INF reader of older Windows) takes as lines; the source keeps LF.
# Usage: cmake -DTEXT_IN=... -DTEXT_OUT=... -P crlf_text.cmake
file(READ "${TEXT_IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT_OUT}" "${text}")
