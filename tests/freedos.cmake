# FreeDOS tests: LOMSAP.COM on a real DOS kernel with its own command
# interpreter, booted headless in qemu (tests/freedos/fdtest.py), against the
# host build. Every case of tests/dos/cases/ runs there as in DOSBox, and the
# FreeDOS cases below add what only a real DOS shows: keys typed through the
# BIOS (Ctrl-C and Ctrl-Break too), the screen while the install runs, a
# failing disk, little memory, a full disk. The boot floppy is FreeDOS's
# (GPL), kept beside the checkout; without it, qemu or mtools they fail and
# say so ("ctest -LE dos" leaves them out).
# They run in the plain build only: LOMSAP.COM is the same in the sanitizer
# build, whose host side the other tests cover.
include(${CMAKE_SOURCE_DIR}/platform/dos/dos.cmake)
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND OR LOMSAP_SANITIZE)
  return()
endif()
set(LOMSAP_FREEDOS_IMAGE ${CMAKE_SOURCE_DIR}/../shared/freedos/freedos.img
  CACHE FILEPATH "FreeDOS boot floppy for the FreeDOS tests")
set(FREEDOS_SPECIAL typed break-install failing-disk low-memory no-memory subdir
  setup-ro few-files full-disk unattended)

function(lomsap_freedos_test name)
  add_test(NAME freedos.${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/freedos/fdtest.py ${ARGN}
      --image ${LOMSAP_FREEDOS_IMAGE}
      --com ${CMAKE_BINARY_DIR}/LOMSAP.COM
      --dump-com ${CMAKE_BINARY_DIR}/LOMSAPT.COM
      --host $<TARGET_FILE:lomsap>
      --work ${CMAKE_BINARY_DIR}/freedos-tests)
  set_tests_properties(freedos.${name} PROPERTIES TIMEOUT 600
    LABELS dos)
endfunction()

file(GLOB FREEDOS_CASES LIST_DIRECTORIES true CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/dos/cases/*)
foreach(dir ${FREEDOS_CASES})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    lomsap_freedos_test(${name} --case ${name})
  endif()
endforeach()
foreach(name ${FREEDOS_SPECIAL})
  lomsap_freedos_test(${name} --special ${name})
endforeach()
