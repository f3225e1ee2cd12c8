# cmake -DEXE=... -DLIMIT=... -DEXEC_PART=... -DFAR_SIZE=... -P fit.cmake
# Reports the size of the DOS program and fails when it reaches into the key
# block of a release image or its MZ header declares another size.
file(SIZE ${EXE} size)
math(EXPR room "${LIMIT} - ${size}")
file(READ ${EXE} head LIMIT 12 HEX)
string(SUBSTRING ${head} 4 4 last)
string(SUBSTRING ${head} 8 4 pages)
# Little-endian words: swap the two bytes of each.
string(REGEX REPLACE "^(..)(..)$" "\\2\\1" last ${last})
string(REGEX REPLACE "^(..)(..)$" "\\2\\1" pages ${pages})
string(SUBSTRING ${head} 20 4 minalloc)
string(REGEX REPLACE "^(..)(..)$" "\\2\\1" minalloc ${minalloc})
math(EXPR declared "(0x${pages} - 1) * 512 + 0x${last}")
if(last STREQUAL "0000")
    math(EXPR declared "0x${pages} * 512")
endif()
# What the program keeps while a child runs: its block is the PSP and the
# load module plus the minimum allocation, and it lends the far buffer at
# the block's end to the child.
math(EXPR kept "(16 + (${EXEC_PART} - 32) / 16 + 0x${minalloc} - (${FAR_SIZE} + 15) / 16) * 16")
if(NOT head MATCHES "^4d5a")
    message(FATAL_ERROR "TW-150-DOS.EXE has no MZ header")
endif()
if(NOT declared EQUAL EXEC_PART)
    message(FATAL_ERROR "TW-150-DOS.EXE declares ${declared} bytes, not ${EXEC_PART}")
endif()
if(size GREATER LIMIT)
    math(EXPR over "${size} - ${LIMIT}")
    message(FATAL_ERROR "TW-150-DOS.EXE is ${size} bytes: ${over} bytes too large; "
                        "a release image keeps its key block from offset ${LIMIT} on")
endif()
message(STATUS "TW-150-DOS.EXE: ${size} bytes, ${room} to spare before the key block at ${LIMIT}; "
               "it keeps ${kept} bytes of memory while a child runs")
