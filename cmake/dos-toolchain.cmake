# The DOS program's toolchain (platform/dos/CMakeLists.txt, configured by
# the main build as a project of its own): the host's g++ making 16-bit
# real-mode code (tiny model, freestanding), linked through a script of
# ours into ELF, of which objcopy writes the flat .COM image. The flags are
# these and no others: the host's build type and CMAKE_CXX_FLAGS stay the
# host program's.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -nostdlib -nostdinc++ -fcf-protection=none -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections -fno-use-cxa-atexit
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
# The compiler drives the link, for the whole-program step; --gc-sections
# drops every unused function.
string(JOIN " " CMAKE_EXE_LINKER_FLAGS_INIT
  -static -nostdlib -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--no-warn-rwx-segments
  -Wl,--build-id=none)
