# The program's source lists, read by the main build and by the fuzz project
# (tests/fuzz), which builds the same core and Linux backend with clang.
#   LOMSAP_CORE_SOURCES      the core: state/, app/, console/, install/, without
#                            the entry point
#   LOMSAP_MAIN_SOURCE       the entry point, app/lomsap.cpp
#   LOMSAP_SHARED_PLATFORM_SOURCES  the platform code both backends share
#                            (platform/*.cpp)
#   LOMSAP_HOST_SOURCES      the Linux backend (platform/host/)
#   LOMSAP_DOS_SOURCES       the DOS backend (platform/dos/)
#   LOMSAP_CORE_LIMITS       what the core and the shared platform code
#                            compile with on the host too, so that they
#                            keep to what the DOS build has
get_filename_component(LOMSAP_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(GLOB LOMSAP_CORE_SOURCES CONFIGURE_DEPENDS
  ${LOMSAP_ROOT}/state/*.cpp ${LOMSAP_ROOT}/app/*.cpp ${LOMSAP_ROOT}/console/*.cpp ${LOMSAP_ROOT}/install/*.cpp)
set(LOMSAP_MAIN_SOURCE ${LOMSAP_ROOT}/app/lomsap.cpp)
list(REMOVE_ITEM LOMSAP_CORE_SOURCES ${LOMSAP_MAIN_SOURCE})
file(GLOB LOMSAP_SHARED_PLATFORM_SOURCES CONFIGURE_DEPENDS ${LOMSAP_ROOT}/platform/*.cpp)
file(GLOB LOMSAP_HOST_SOURCES CONFIGURE_DEPENDS ${LOMSAP_ROOT}/platform/host/*.cpp)
file(GLOB LOMSAP_DOS_SOURCES CONFIGURE_DEPENDS ${LOMSAP_ROOT}/platform/dos/*.cpp)
set(LOMSAP_CORE_LIMITS -fno-rtti -nostdinc++)
