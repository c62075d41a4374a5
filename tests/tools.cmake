# The scripts in tools/: the package installer against stand-ins for apt.
find_program(TOOLS_TEST_BASH bash REQUIRED)
add_test(NAME tools_install_packages
  COMMAND ${TOOLS_TEST_BASH} ${CMAKE_SOURCE_DIR}/tests/tools/install_packages_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(tools_install_packages PROPERTIES TIMEOUT 60)
