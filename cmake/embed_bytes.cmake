# Writes a file's bytes into a C++ source as an array behind a function, at build time.
#   cmake -DINPUT=file -DOUTPUT=file.cc -DHEADER=app/x.h -DFUNCTION=Name -DSIZE=n -P embed_bytes.cmake
# SIZE is the byte count the program expects; the generated code checks it at compile time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} by cmake/embed_bytes.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace kerrowind {\nnamespace {\n"
  "constexpr std::uint8_t kBytes[] = {${bytes}};\n"
  "static_assert(sizeof(kBytes) == ${SIZE}, \"${INPUT} has the wrong size\");\n"
  "}  // namespace\n\n"
  "std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }\n\n"
  "}  // namespace kerrowind\n")
