# "cmake --install" and the Debian package of "cpack -G DEB", each put into
# a scratch root, and the lomsap there run on a fresh drive C.
find_program(INSTALL_TEST_BASH bash REQUIRED)
add_test(NAME install_package
  COMMAND ${INSTALL_TEST_BASH} ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_package PROPERTIES TIMEOUT 300 LABELS tools)
