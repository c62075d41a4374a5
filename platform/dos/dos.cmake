# LOMSAP.COM: the core and platform/dos/ built with the host g++ for 16-bit
# real mode (tiny model, freestanding) and linked into a flat .COM image.
# LOMSAPT.COM is the same program with the screen dump that the DOSBox tests
# compare against the host build.
# Included by CMakeLists.txt and by tests/dos.cmake, whichever comes first.
include_guard(GLOBAL)

file(GLOB DOS_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/console/*.cpp
  ${CMAKE_SOURCE_DIR}/install/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.cpp)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp)

set(DOS_CXX_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -nostdlib -nostdinc++ -fcf-protection=none -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections -fno-use-cxa-atexit -fno-sanitize=all
  -Wall -Wextra
  # Optimised as one program at the link: functions called once go inline,
  # constants reach the callee, unused arguments go. About 1.1 KiB less.
  -flto -Oz
  # Switches stay compare-and-branch code rather than tables of values, and
  # small functions are called rather than copied in: both shorter here.
  -fno-tree-switch-conversion -fno-inline-small-functions
  # Arguments in registers, and a function with more takes those off the
  # stack itself (-mrtd): every call is shorter. The entry code (crt0.cpp)
  # passes main's in EAX and EDX; no other assembly calls C.
  -mregparm=3 -mrtd)
# These stay out of the whole-program step: the entry code and the exec
# stub are assembly that refers to main and to a variable by name, which
# that step cannot see; the functions that the dry run wraps must keep
# their own names at the final link, where --wrap sends the core's calls to
# the wrappers.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/platform/dos/crt0.cpp ${CMAKE_SOURCE_DIR}/platform/dos/exec.cpp
  ${CMAKE_SOURCE_DIR}/platform/dos/files.cpp ${CMAKE_SOURCE_DIR}/platform/dos/find.cpp
  PROPERTIES COMPILE_OPTIONS -fno-lto)
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/lomsap.ld)
# The dry run (deneme.cpp) stands between the core and these file calls.
set(DOS_WRAPPED _Z8raw_openPKci _Z8raw_readiPci _Z9raw_writeiPKci _Z9raw_closei
  _Z11file_removePKc _Z11file_renamePKcS0_ _Z11file_existsPKc _Z11dos_commandPKc
  _Z13dos_findfirstPKciP8dos_find)
list(TRANSFORM DOS_WRAPPED PREPEND -Wl,--wrap=)

# output is the image; limit the most bytes it may have, checked at the
# link; the rest are definitions for the compile.
function(lomsap_dos_program name output limit)
  add_library(${name}_obj OBJECT ${DOS_CORE_SOURCES} ${DOS_PLATFORM_SOURCES})
  target_compile_options(${name}_obj PRIVATE ${DOS_CXX_FLAGS} -g0)
  target_compile_definitions(${name}_obj PRIVATE LOMSAP_DOS LOMSAP_TF_BLOCK=256 ${ARGN})
  target_include_directories(${name}_obj PRIVATE ${CMAKE_SOURCE_DIR})
  # The build type's flags (-O2 -g) are the host's; the DOS flags above come
  # later on the command line and win.
  # Linked to ELF so that --gc-sections drops every unused function, then
  # the loaded bytes are written out as the flat image.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${output}
    # The compiler drives the link, for the whole-program step.
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -static -nostdlib -Wl,-m,elf_i386
            -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,--no-warn-rwx-segments
            -Wl,--build-id=none -Wl,--defsym=__image_limit=${limit} ${DOS_WRAPPED}
            -Wl,-Map=${CMAKE_BINARY_DIR}/${output}.map
            -o ${CMAKE_BINARY_DIR}/${output}.elf $<TARGET_OBJECTS:${name}_obj>
    COMMAND objcopy -O binary ${CMAKE_BINARY_DIR}/${output}.elf ${CMAKE_BINARY_DIR}/${output}
    DEPENDS ${name}_obj $<TARGET_OBJECTS:${name}_obj> ${DOS_LINKER_SCRIPT}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${output}")
  add_custom_target(${name} ALL DEPENDS ${CMAKE_BINARY_DIR}/${output})
endfunction()

# 20.5 KiB, about 0.4 KiB over what the image is now (20,549 bytes): of an
# image of 20,432 bytes the screen program took 14.0 KiB, the command line
# with the run without the screen and its step report 3.3 KiB, the dry run
# 2.7 KiB. The image with the screen dump for the tests is 1.3 KiB larger.
lomsap_dos_program(lomsap_com LOMSAP.COM 20992)
lomsap_dos_program(lomsap_com_dump LOMSAPT.COM 22528 LOMSAP_SCREEN_DUMP)
