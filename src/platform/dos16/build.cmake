# The real-mode DOS program: the portable core and the screen kit, as they
# are, with the DOS platform layer of this directory, compiled by g++ -m16
# and linked by dos16.ld into an MZ executable, ${CMAKE_BINARY_DIR}/TW-150-DOS.EXE.
# mkrelease puts it in front of every release unless --program names
# another (TW_DEFAULT_PROGRAM).
#
# The objects are built by custom commands rather than a CMake target, so
# that no host compile option (sanitizers, -fPIE, the build type's -O2)
# reaches them.

option(TW_DOS_BUILD "Build the real-mode DOS program TW-150-DOS.EXE" ON)
if(NOT TW_DOS_BUILD)
    # mkrelease goes back to its own stub.
    if(TW_DEFAULT_PROGRAM STREQUAL "${CMAKE_BINARY_DIR}/TW-150-DOS.EXE")
        set(TW_DEFAULT_PROGRAM "" CACHE FILEPATH "" FORCE)
    endif()
    return()
endif()

set(DOS16_DIR ${CMAKE_SOURCE_DIR}/src/platform/dos16)
set(DOS16_OUT ${CMAKE_BINARY_DIR}/dos16)
set(DOS16_EXE ${CMAKE_BINARY_DIR}/TW-150-DOS.EXE)
file(MAKE_DIRECTORY ${DOS16_OUT})
# The stack: the deepest use is 2,412 bytes by GCC's own count of every
# frame along the deepest call chain over the linked program
# (scripts/dos-stack.sh: InstallerMain, Recover, Undo, ForEachAside, InDir,
# PStrToDosPath; the extraction with its 1 KB CRC table comes next at
# 2,288), 2,298 bytes measured in DOSBox over the scenarios (scripts/dos-stack.sh
# --dynamic: the stack painted at start-up, the untouched part found at the
# exit); the rest, more than 1,400 bytes, is left to hardware interrupts and
# the BIOS, which run on it. Measure again when a frame grows.
set(DOS16_STACK 3840)

# The layout constants come from the shared headers, never written twice.
function(dos16_constant var header name)
    file(STRINGS ${CMAKE_SOURCE_DIR}/src/${header} line REGEX "${name} = [0-9]+")
    if(NOT line MATCHES "${name} = ([0-9]+)")
        message(FATAL_ERROR "src/${header} defines no ${name}")
    endif()
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
dos16_constant(DOS16_EXEC_PART release/consts.h ExecutablePartSize)
dos16_constant(DOS16_KEY_BLOCK release/consts.h KeyBlockStart)
dos16_constant(DOS16_FAR_SIZE platform/dos.h FarBufferSize)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(DOS16_CXX ${CMAKE_CXX_COMPILER})
else()
    find_program(DOS16_CXX g++ REQUIRED)
endif()
find_program(DOS16_OBJCOPY NAMES objcopy REQUIRED)

# -Os judges sizes as in 32-bit code, where a call and a 32-bit constant are
# cheaper than here (every 32-bit operation takes a prefix): measured on
# the program, leaving small functions out of line, without GCC's expensive
# optimizations and code hoisting, and with compare chains in place of jump
# tables (of 4-byte entries) takes 150 bytes off. -mrtd: a function with
# arguments on the stack (those past the three of -mregparm) removes them
# with its return, once, instead of every caller after the call (72 bytes);
# every object of the program, and of the test programs linked like it, is
# compiled with it, and no asm calls a function with stack arguments.
set(DOS16_FLAGS
    -m16 -march=i386 -std=c++20 -Os -flto -flto-partition=one
    -fno-inline-small-functions -fno-expensive-optimizations -fno-code-hoisting -fno-jump-tables
    -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fno-threadsafe-statics -fomit-frame-pointer -mpreferred-stack-boundary=2
    -mregparm=3 -mrtd -malign-data=abi -ffunction-sections -fdata-sections
    -Wall -Wextra -Werror
    -nostdinc++ -isystem ${DOS16_DIR}/include -I${CMAKE_SOURCE_DIR}/src)

# A measuring build: the stack painted at start-up and its deepest use
# written to D:\STACKUSE.TXT at the exit (start.cpp). Never for a release.
option(TW_DOS_STACK_REPORT "DOS program: write the stack's deepest use at the exit" OFF)
if(TW_DOS_STACK_REPORT)
    list(APPEND DOS16_FLAGS -DTW_DOS_STACK_REPORT)
endif()

file(GLOB DOS16_PLATFORM_SOURCES CONFIGURE_DEPENDS ${DOS16_DIR}/*.cpp)
set(DOS16_SOURCES ${KIT_SOURCES} ${SCREEN_SOURCES} ${RELEASE_SOURCES} ${SIGNATURE_SOURCES}
    ${PAGES_SOURCES} ${INSTALLER_SOURCES}
    ${DOS16_PLATFORM_SOURCES})

set(DOS16_OBJECTS)
foreach(src ${DOS16_SOURCES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REPLACE "/" "_" name ${rel})
    set(obj ${DOS16_OUT}/${name}.o)
    add_custom_command(OUTPUT ${obj}
        COMMAND ${DOS16_CXX} ${DOS16_FLAGS} -MD -MF ${obj}.d -c ${src} -o ${obj}
        DEPENDS ${src}
        DEPFILE ${obj}.d
        COMMENT "Compiling ${rel} for DOS"
        VERBATIM)
    list(APPEND DOS16_OBJECTS ${obj})
endforeach()

set(DOS16_LINK ${DOS16_CXX} ${DOS16_FLAGS} -nostdlib -static -no-pie
    -Wl,-T,${DOS16_DIR}/dos16.ld -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none
    -Wl,--defsym,DosExecPart=${DOS16_EXEC_PART}
    -Wl,--defsym,DosFarSize=${DOS16_FAR_SIZE}
    -Wl,--defsym,DosStackSize=${DOS16_STACK})
add_custom_command(OUTPUT ${DOS16_EXE}
    COMMAND ${DOS16_LINK} -Wl,-Map,${DOS16_OUT}/tw150dos.map
        -o ${DOS16_OUT}/tw150dos.elf ${DOS16_OBJECTS}
    COMMAND ${DOS16_OBJCOPY} -O binary ${DOS16_OUT}/tw150dos.elf ${DOS16_EXE}
    DEPENDS ${DOS16_OBJECTS} ${DOS16_DIR}/dos16.ld
    COMMENT "Linking TW-150-DOS.EXE"
    VERBATIM)

# The same link once more, for scripts/dos-stack.sh: GCC's frame of every
# function and the calls between them (-fcallgraph-info=su) and the
# assembly of the whole program, in ${DOS16_OUT}/stack. Built only when asked.
file(MAKE_DIRECTORY ${DOS16_OUT}/stack)
add_custom_target(tw150dos-stack
    COMMAND ${DOS16_LINK} -fcallgraph-info=su -save-temps
        -o ${DOS16_OUT}/stack/tw150dos.elf ${DOS16_OBJECTS}
    DEPENDS ${DOS16_OBJECTS} ${DOS16_DIR}/dos16.ld
    WORKING_DIRECTORY ${DOS16_OUT}/stack
    COMMENT "Linking TW-150-DOS.EXE with its call graph"
    VERBATIM)

# Runs on every build: prints the size and fails when the program does not
# end before the key block of a release image.
add_custom_target(tw150dos ALL
    COMMAND ${CMAKE_COMMAND} -DEXE=${DOS16_EXE} -DLIMIT=${DOS16_KEY_BLOCK}
        -DEXEC_PART=${DOS16_EXEC_PART} -DFAR_SIZE=${DOS16_FAR_SIZE} -P ${DOS16_DIR}/fit.cmake
    DEPENDS ${DOS16_EXE}
    VERBATIM)

if(NOT TW_DEFAULT_PROGRAM)
    set(TW_DEFAULT_PROGRAM ${DOS16_EXE} CACHE FILEPATH
        "DOS program that mkrelease puts in front of a release by default" FORCE)
endif()

# mkrelease reads the default program when it runs, so build it first.
function(dos16_order_mkrelease)
    if(TARGET mkrelease)
        add_dependencies(mkrelease tw150dos)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL dos16_order_mkrelease)
