# Installation: the program, the manual page, and share/lomsap with what a
# setup disk holds (LOMSAP.COM, KUR.BAT and net/ with our own test template
# of the client). "cpack -G DEB" packs the same with the copyright file and
# the changelog, as Debian's tools (lintian) want a package.
include(GNUInstallDirs)
set(LOMSAP_MAINTAINER "lomsap maintainers <lomsap@example.org>")

install(TARGETS lomsap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET lomsap_dos)
  install(FILES ${CMAKE_BINARY_DIR}/LOMSAP.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lomsap)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/demo/KUR.BAT DESTINATION ${CMAKE_INSTALL_DATADIR}/lomsap)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/net/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lomsap/net)

# The manual page and the changelog with the project's version, compressed
# as Debian keeps them; -n leaves out the time, so the files are the same
# from build to build.
configure_file(${CMAKE_SOURCE_DIR}/doc/lomsap.1 ${CMAKE_BINARY_DIR}/lomsap.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
foreach(f lomsap.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/${f} > ${CMAKE_BINARY_DIR}/${f}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_target(lomsap_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/lomsap.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/lomsap.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME lomsap)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven setup of a DOS PC's network client")
set(CPACK_PACKAGE_DESCRIPTION "lomsap installs a DOS network client into drive C,
asks for the computer name, the workgroup and the network folder, and edits
CONFIG.SYS, AUTOEXEC.BAT and the client's settings to match. It runs on a
Linux terminal against a directory or a mounted DOS disk, and the package
holds the DOS program, LOMSAP.COM, too.")
set(CPACK_PACKAGE_CONTACT "${LOMSAP_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The libraries' packages come from dpkg-shlibdeps where it is installed.
find_program(LOMSAP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LOMSAP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6")
endif()
# Drive C as a disk image is read and written with mtools and checked with
# fsck.fat; a directory drive needs neither.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mtools, dosfstools")
include(CPack)
