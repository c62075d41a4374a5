# DOSBox tests: each case of tests/dos/cases/ runs LOMSAP.COM in DOSBox and
# the host build on the same fixtures and key script; the resulting drive C
# trees and the final screens must be identical. Where DOSBox is missing or
# cannot run they fail and say so ("ctest -LE dos" leaves them out).
include(${CMAKE_SOURCE_DIR}/platform/dos/dos.cmake)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  file(GLOB DOS_CASES LIST_DIRECTORIES true CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/dos/cases/*)
  foreach(dir ${DOS_CASES})
    if(IS_DIRECTORY ${dir})
      get_filename_component(name ${dir} NAME)
      add_test(NAME dos.${name}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/dostest.py
          --case ${name}
          --com ${CMAKE_BINARY_DIR}/LOMSAP.COM
          --dump-com ${CMAKE_BINARY_DIR}/LOMSAPT.COM
          --host $<TARGET_FILE:lomsap>
          --work ${CMAKE_BINARY_DIR}/dos-tests)
      set_tests_properties(dos.${name} PROPERTIES TIMEOUT 600 LABELS dos)
    endif()
  endforeach()
  # The same on FAT disk images made with mtools: drive C a partitioned hard
  # disk, the start directory a floppy (DOSBox's own FAT code, closer to DOS).
  foreach(name update again)
    add_test(NAME dos.images.${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/dostest.py
        --images --case ${name}
        --com ${CMAKE_BINARY_DIR}/LOMSAP.COM
        --dump-com ${CMAKE_BINARY_DIR}/LOMSAPT.COM
        --host $<TARGET_FILE:lomsap>
        --work ${CMAKE_BINARY_DIR}/dos-tests)
    set_tests_properties(dos.images.${name} PROPERTIES TIMEOUT 600 LABELS dos)
  endforeach()
endif()
# The DOS program without the screen (/KUR, /DENE, the names) against the
# host's options and the typed install.
if(Python3_Interpreter_FOUND)
  add_test(NAME dos.unattended
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dos/unattended.py
      --com ${CMAKE_BINARY_DIR}/LOMSAP.COM
      --host $<TARGET_FILE:lomsap>
      --work ${CMAKE_BINARY_DIR}/dos-tests)
  set_tests_properties(dos.unattended PROPERTIES TIMEOUT 600 LABELS dos)
endif()
