# The program as scripts and users start it: tests/cli_test.cpp runs
# build/lomsap, and the terminal end-to-end test runs it in tmux at 80x25.
target_compile_definitions(lomsap_tests PRIVATE LOMSAP_PROGRAM="$<TARGET_FILE:lomsap>")
add_dependencies(lomsap_tests lomsap)

find_program(PYTHON3_PROGRAM python3 REQUIRED)
add_test(NAME term_e2e
  COMMAND ${PYTHON3_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/e2e/term_test.py $<TARGET_FILE:lomsap>)
set_tests_properties(term_e2e PROPERTIES TIMEOUT 180 LABELS terminal)
