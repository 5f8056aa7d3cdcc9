# Writes a C++ source whose function FUNCTION (in NAMESPACE, declared in
# HEADER) returns the bytes of the file INPUT, unchanged: files a program
# needs at run time travel inside it, so nothing can go missing beside it.
# Usage: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -DHEADER=... -DNAMESPACE=... -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_file: ${INPUT} is empty")
endif()
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// ${name}, embedded unchanged by embed_file.cmake. Generated: do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n"
  "namespace {\n\n"
  "constexpr unsigned char Bytes[] = {\n${bytes}\n};\n\n"
  "} // namespace\n\n"
  "std::span<const unsigned char> ${FUNCTION}() { return Bytes; }\n\n"
  "} // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
