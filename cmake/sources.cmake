# The program's source lists, read by the main build and by the fuzz project
# (tests/fuzz), which builds the same core and Linux backend with clang.
#   LOMSAP_CORE_SOURCES      the core: state/, app/, console/, install/, without
#                            the entry point
#   LOMSAP_MAIN_SOURCE       the entry point, app/lomsap.cpp
#   LOMSAP_SHARED_PLATFORM_SOURCES  the platform code both backends share
#                            (platform/*.cpp)
#   LOMSAP_HOST_SOURCES      the Linux backend (platform/host/)
#   LOMSAP_DOS_SOURCES       the DOS backend (platform/dos/)
#   LOMSAP_TEST_SUPPORT_SOURCES  what the tests link besides (tests/support/:
#                            the fault counters behind the host backend's
#                            seam, the headless backend); never the program
#   LOMSAP_CORE_LIMITS       what the core and the shared platform code
#                            compile with on the host too, so that they
#                            keep to what the DOS build has
# Each list names its files: a new file is a new line here.
get_filename_component(LOMSAP_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(LOMSAP_CORE_SOURCES
  state/durum.cpp
  app/anamenu.cpp app/kipsiz.cpp
  console/baslik.cpp console/cerceve.cpp console/isimgir.cpp console/stringal.cpp
  console/tus.cpp
  install/adim.cpp install/ayar.cpp install/baslangic.cpp install/kurulum.cpp
  install/ortak.cpp install/tcpbat.cpp)
set(LOMSAP_MAIN_SOURCE app/lomsap.cpp)
set(LOMSAP_SHARED_PLATFORM_SOURCES
  platform/calls.cpp platform/cp437.cpp platform/deneme.cpp platform/diff.cpp
  platform/dump.cpp platform/equal.cpp platform/str.cpp platform/textfile.cpp
  platform/tty.cpp)
set(LOMSAP_HOST_SOURCES
  platform/host/command.cpp platform/host/confine.cpp platform/host/cp437.cpp
  platform/host/drive.cpp platform/host/dryrun.cpp platform/host/files.cpp
  platform/host/find.cpp platform/host/fold.cpp platform/host/image.cpp platform/host/keys.cpp
  platform/host/keytable.cpp platform/host/mem.cpp platform/host/options.cpp
  platform/host/same.cpp platform/host/start.cpp platform/host/term.cpp
  platform/host/termdraw.cpp platform/host/termkeys.cpp platform/host/unattended.cpp
  platform/host/video.cpp)
set(LOMSAP_DOS_SOURCES
  platform/dos/args.cpp platform/dos/bellek.cpp platform/dos/commit.cpp
  platform/dos/crt0.cpp platform/dos/dump.cpp platform/dos/exec.cpp
  platform/dos/files.cpp platform/dos/find.cpp platform/dos/handles.cpp
  platform/dos/keys.cpp platform/dos/mem.cpp platform/dos/start.cpp
  platform/dos/strmem.cpp platform/dos/video.cpp
  platform/dos/kendi.cpp)
set(LOMSAP_TEST_SUPPORT_SOURCES tests/support/faults.cpp tests/support/headless.cpp)
foreach(var LOMSAP_CORE_SOURCES LOMSAP_MAIN_SOURCE LOMSAP_SHARED_PLATFORM_SOURCES
    LOMSAP_HOST_SOURCES LOMSAP_DOS_SOURCES LOMSAP_TEST_SUPPORT_SOURCES)
  list(TRANSFORM ${var} PREPEND ${LOMSAP_ROOT}/)
endforeach()
set(LOMSAP_CORE_LIMITS -fno-rtti -nostdinc++)
