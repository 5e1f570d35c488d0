# Writes EmbeddedFonts.cpp: each font file as a byte array. Run with -DFONT_DIR=... -DOUT=...
set(pairs
  "kFiraSansCondensedMedium|fira-sans-condensed-latin-500-normal.woff"
  "kFiraSansCondensedSemiBold|fira-sans-condensed-latin-600-normal.woff"
  "kFiraMonoMedium|fira-mono-latin-500-normal.woff")
set(body "// Generated from third_party_fonts/ by gfx/EmbedFonts.cmake; do not edit.\n#include \"gfx/EmbeddedFonts.h\"\n\nnamespace quillimore::gfx {\n")
foreach(pair ${pairs})
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${FONT_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "\nconst unsigned char ${name}[] = {\n${bytes}\n};\nconst size_t ${name}Size = ${size};\n")
endforeach()
string(APPEND body "\n}  // namespace quillimore::gfx\n")
file(WRITE "${OUT}.tmp" "${body}")
file(RENAME "${OUT}.tmp" "${OUT}")
