# The program as scripts and users start it: tests/cli_test.cpp runs
# build/lomsap, and the terminal end-to-end test runs it in tmux at 80x25.
target_compile_definitions(lomsap_tests PRIVATE LOMSAP_PROGRAM="$<TARGET_FILE:lomsap>")
add_dependencies(lomsap_tests lomsap)
