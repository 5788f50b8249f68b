# cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=Name -DNAMESPACE=zelt::x -DHEADER=dir/name.h
#       -P embed-text.cmake
# Writes a source file whose function returns INPUT's bytes, so a page can be kept as a
# real file and still ship inside the program.
file(READ ${INPUT} _bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _chars "${_bytes}")
string(REGEX REPLACE "(('\\\\x..',){32})" "\\1\n    " _chars "${_chars}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; edit that file.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "  static constexpr char kText[] = {\n    ${_chars}'\\0'};\n"
  "  return {kText, sizeof kText - 1};\n"
  "}\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
