# cmake -DIN=FILE -DOUT=FILE.cpp -DNAME=Symbol -P embed.cmake: the bytes of
# FILE as a constant array host::NAME with its size host::NAMESize.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
    bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Made by embed.cmake from ${IN}\n#include <cstddef>\n\nnamespace host {\n"
    "extern const unsigned char ${NAME}[];\nextern const size_t ${NAME}Size;\n"
    "const unsigned char ${NAME}[] = {\n    ${bytes}\n};\nconst size_t ${NAME}Size = ${size};\n"
    "} // namespace host\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
