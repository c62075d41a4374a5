# The scripts in tools/: the package installer against stand-ins for apt.
find_program(TOOLS_TEST_BASH bash REQUIRED)
add_test(NAME tools_install_packages
  COMMAND ${TOOLS_TEST_BASH} ${CMAKE_SOURCE_DIR}/tests/tools/install_packages_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(tools_install_packages PROPERTIES TIMEOUT 60 LABELS tools)

# The screen pictures: the dump drawn as SVG, and the README's pictures
# (doc/screens) still what the program shows.
find_program(TOOLS_TEST_PYTHON3 python3 REQUIRED)
add_test(NAME tools_dump2svg
  COMMAND ${TOOLS_TEST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/tools/dump2svg_test.py)
add_test(NAME tools_screen_pictures
  COMMAND ${TOOLS_TEST_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/screens.py $<TARGET_FILE:lomsap>
    --check ${CMAKE_SOURCE_DIR}/doc/screens)
set_tests_properties(tools_dump2svg tools_screen_pictures PROPERTIES TIMEOUT 60 LABELS tools)

# ./demo.sh end to end, into a build directory of its own.
add_test(NAME tools_demo
  COMMAND ${TOOLS_TEST_BASH} ${CMAKE_SOURCE_DIR}/tests/tools/demo_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(tools_demo PROPERTIES TIMEOUT 300 LABELS tools)
