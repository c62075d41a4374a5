# The benchmark driver that bench/*.sh time (not a test).
add_executable(lomsap_bench ${CMAKE_SOURCE_DIR}/bench/bench.cpp)
target_link_libraries(lomsap_bench PRIVATE lomsap_core)
